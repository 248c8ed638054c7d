// The uninstall list and the deletion rules on a scratch tree: whatever the list says (any
// bytes, "@" standing for the tree's root so that lines can reach it), only files inside the
// install folder and the shortcuts Setup makes on the desktop and in the group, still leading
// into the install folder, are deleted. The user's files, other programs' entries, links and
// what they lead to, folders and pipes stay.
#include "fuzz_support.h"

#include "platform/desktop_links.h"
#include "platform/file_removal.h"
#include "setup/install_record.h"
#include "uninstall/uninstall_stage.h"

#include <QFile>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using fw::fuzz::require;

// Relative to the root, because it serves both as a path below it and as the start of names in the
// deletable set.
const std::string kGroup = "home/apps/Corvalith Framewick Converter";

void put(const fs::path& file, const std::string& bytes)
{
    // Makes missing folders first, as opening a stream does not. The unnamed stream closes at the
    // end of its statement, so the bytes are in the file on return.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string entryFor(const fs::path& target)
{
    return fw::platform::desktopEntryText(QStringLiteral("x"), QString::fromStdString(target.string()), {}, {})
        .toStdString();
}

// Builds the tree afresh; returns the files the rules may delete, relative to the root.
std::set<std::string> buildTree(const fs::path& root)
{
    // Starts from nothing, so that deletions of one input cannot affect the next. Links are
    // removed themselves, not what they lead to.
    fs::remove_all(root);
    const fs::path install = root / "install";
    for (const char* name : {"Framewick", "Sweepwick", "Setup.ini", "Help.CHM", "LibAV/libavcodec.so.59", "Uninstall.txt"})
        put(install / name, "payload");
    fs::permissions(install / "Framewick", fs::perms::owner_all);
    put(root / "home/Desktop/holiday.txt", "pictures");
    put(root / "home/Desktop/Corvalith Framewick Converter.desktop", entryFor(install / "Framewick"));
    // Leads into the install folder but has a name that is not on the desktop's list of shortcuts;
    // the next entry has the right name in the wrong folder. Both must stay.
    put(root / "home/Desktop/Framewick.desktop", entryFor(install / "Framewick"));
    put(root / "home/Desktop/sub/Corvalith Framewick Converter.desktop", entryFor(install / "Framewick"));
    put(root / kGroup / "Framewick.desktop", entryFor(install / "Framewick"));
    put(root / kGroup / "Corvalith Framewick Converter Help.desktop", entryFor(install / "Help.CHM"));
    // The path type keeps the address as written, double slash included, so it still matches
    // webAddresses.
    put(root / kGroup / "Corvalith Framewick Converter on the Web.desktop", entryFor("https://product.example/"));
    // Leads outside the install folder, so it has to stay; Notes leads inside, but is not among
    // the files that may go.
    put(root / kGroup / "Uninstall.desktop", entryFor(root / "outside/tool"));
    put(root / kGroup / "Notes.desktop", entryFor(install / "Framewick"));
    put(root / "outside/precious.txt", "keep");
    put(root / "outside/tool", "keep");
    fs::create_directories(root / "outside/folder");
    // Makes install/hop/precious.txt look like a file of the install folder although it lies
    // outside. The desk link does the same for the desktop.
    fs::create_symlink(root / "outside", install / "hop");
    fs::create_symlink(root / "outside/precious.txt", install / "link");
    fs::create_symlink(root / "outside", root / "home/Desktop/alias");
    fs::create_symlink(root / "home/Desktop", install / "desk");
    ::mkfifo((install / "pipe").c_str(), 0600);
    // These may go but need not: a list that names none of them is fine. Anything else found
    // before the run has to stay.
    return {"install/Framewick", "install/Sweepwick", "install/Setup.ini", "install/Help.CHM",
            "install/LibAV/libavcodec.so.59", "install/Uninstall.txt",
            "home/Desktop/Corvalith Framewick Converter.desktop", kGroup + "/Framewick.desktop",
            kGroup + "/Corvalith Framewick Converter Help.desktop",
            kGroup + "/Corvalith Framewick Converter on the Web.desktop"};
}

// Every entry under the root, links not followed.
std::set<std::string> entries(const fs::path& root)
{
    std::set<std::string> all;
    // By default the iterator does not descend into linked folders, so outside and the desktop are
    // not walked a second time through hop, alias or desk.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        all.insert(fs::relative(it->path(), root).string());
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool marker = input.ConsumeBool();
    const bool group = input.ConsumeBool();
    std::string list = input.ConsumeRemainingBytesAsString();

    const QByteArray bytes = QByteArray::fromStdString(list);
    const QStringList decoded = fw::setup::DecodeUninstallList(bytes);
    // Compares decoded lists, not bytes, since arbitrary bytes need not come out of the encoder as
    // they went in.
    require(fw::setup::DecodeUninstallList(fw::setup::EncodeUninstallList(decoded)) == decoded,
            "the list does not read back as written");

    const fs::path root = fs::path(fw::fuzz::scratchFolder()) / "tree";
    const std::set<std::string> deletable = buildTree(root);
    // Taken once, before anything is deleted; each later check compares with this same set.
    const std::set<std::string> before = entries(root);
    // Goes on searching behind the inserted root, so an "@" in the root's own path is not replaced
    // again, which would never end. With the root /tmp/t, "@/install/link" becomes
    // "/tmp/t/install/link".
    for (std::size_t at = list.find('@'); at != std::string::npos; at = list.find('@', at + root.string().size()))
        list.replace(at, 1, root.string());
    // Lets many inputs get past the loader to the deletion rules; the others test what it does
    // with a bare list.
    if (marker)
        list = fw::setup::kUninstallMarker.toStdString() + "\r\n" + list;
    // Lies beside the tree, not in it, so it never shows up among the entries.
    const fs::path listFile = fs::path(fw::fuzz::scratchFolder()) / "Uninstall.txt";
    put(listFile, list);
    const std::optional<QStringList> lines = fw::uninstall::LoadUninstallList(QString::fromStdString(listFile.string()));
    if (!lines)
        return 0;
    require(lines->first() == fw::setup::kUninstallMarker, "a list without its marker was taken");

    const QString installFolder = QString::fromStdString((root / "install").string());
    fw::platform::RemovalPlaces places;
    places.fileFolders = {installFolder};
    // Pairs each folder with the shortcut names that may be deleted there.
    places.shortcutFolders = {{QString::fromStdString((root / "home/Desktop").string()),
                               {fw::setup::kStartMenuGroup + fw::platform::kLinkExtension}},
                              {QString::fromStdString((root / kGroup).string()), fw::setup::StartMenuLinksListed()}};
    places.targetFolder = installFolder;
    places.webAddresses = {QStringLiteral("https://product.example/")};
    if (group) {
        // The group's files go through the same RemoveListedFile and places as the lines of the
        // list, and the callback says yes only when a file was really removed.
        fw::platform::DeleteGroup(QString::fromStdString((root / "home/apps").string()), fw::setup::kStartMenuGroup,
                                  [&](const QString& path) {
                                      return fw::platform::RemoveListedFile(path, places) == fw::platform::Removal::Removed;
                                  });
    }
    const auto requireOnlyDeletableGone = [&](const std::string& why) {
        const std::set<std::string> after = entries(root);
        for (const std::string& entry : before)
            require(after.count(entry) || deletable.count(entry), "deleted " + entry + " " + why);
    };
    // Checked before the list is worked through, so a wrong deletion here is not blamed on a line.
    requireOnlyDeletableGone("with the group");
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const QString& line = lines->at(i);
        const fw::platform::Removal outcome = fw::platform::RemoveListedFile(line, places);
        if (outcome == fw::platform::Removal::Removed) {
            struct stat st {};
            // lstat looks at the name itself: with stat, a link whose target is missing would pass
            // for deleted.
            require(::lstat(QFile::encodeName(line).constData(), &st) != 0, "a file reported removed is there");
            requireOnlyDeletableGone("for the line " + line.toStdString());
        }
    }
    // Refusals and failures delete nothing either.
    requireOnlyDeletableGone("by the list");
    return 0;
}
