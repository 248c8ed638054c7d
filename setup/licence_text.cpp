/*
 * Supplies the end-user licence as one plain text, built into the program so that the licence page
 * needs no file on disk. The text is a single literal cut into many source pieces, which the
 * compiler joins; the wizard puts the result unchanged into its read-only text box.
 */
#include "setup/licence_text.h"

namespace fw::setup {

// Takes no input and cannot fail; each call returns the same text.
QString LicenceText()
{
    // Neighbouring literals are joined with nothing between them, so a piece that continues a
    // sentence must end with a blank, or two words run together. Only "\n" starts a new line on
    // the page. The last sentence quotes the caption of the accepting radio button in the wizard,
    // so the two must change together.
    return QStringLiteral(
        "CORVALITH FRAMEWICK CONVERTER - END-USER LICENSE AGREEMENT\n"
        "\n"
        "Please read this agreement carefully before installing the software.\n"
        "\n"
        "1. Grant of license. Corvalith grants you a non-exclusive license to install and use "
        "Corvalith Framewick Converter (the \"Software\") on any number of computers that you own "
        "or control, for personal or business purposes.\n"
        "\n"
        "2. Your pictures are yours. Pictures, animations and other files that you make with the "
        "Software belong to you. The Software does not send them, or anything else, anywhere.\n"
        "\n"
        "3. Restrictions. You may not sell, rent or lease the Software, and you may not remove "
        "its copyright notices. You may give the unchanged setup program to others free of "
        "charge.\n"
        "\n"
        "4. Third-party components. The Software includes the FFmpeg libraries, which are "
        "licensed to you under their own terms (the GNU Lesser General Public License, and for "
        "some builds the GNU General Public License). Nothing in this agreement limits your "
        "rights under those licenses.\n"
        "\n"
        "5. Videos of others. You are responsible for having the right to convert the videos you "
        "open with the Software.\n"
        "\n"
        "6. No warranty. The Software is provided \"as is\", without warranty of any kind, "
        "express or implied, including the warranties of merchantability and fitness for a "
        "particular purpose.\n"
        "\n"
        "7. Limitation of liability. In no event shall Corvalith be liable for any damages "
        "arising out of the use of or inability to use the Software, even if advised of the "
        "possibility of such damages.\n"
        "\n"
        "8. Termination. This license ends if you fail to comply with it. You may end it at any "
        "time by removing the Software from your computers.\n"
        "\n"
        "By choosing \"I accept the agreement\" you agree to be bound by these terms.\n");
}

} // namespace fw::setup
