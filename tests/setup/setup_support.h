/*
 * Runs the setup wizard in tests without real message boxes, browser calls or payload. A Wizard
 * fills a SetupHost with calls that note what was asked in its own lists and answer from its own
 * fields, then hands it to TForm1. A test sets the answers, goes through toDestination and then
 * install, which starts from the Destination page, and reads the lists and the form afterwards.
 */
#pragma once

#include "setup/install_record.h"
#include "setup/payload.h"
#include "setup/setup_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QStringList>

#include <memory>

// Small payload items ("item 1" ... "item 12"); an item can be left out to make its write fail.
class MemoryPayload final : public fw::setup::Payload {
public:
    MemoryPayload()
    {
        for (int item = 1; item <= fw::setup::kPayloadCount; ++item)
            items.insert(item, QByteArray("item ") + QByteArray::number(item));
    }
    // A number without an entry gives nullopt, so after items.remove(7) the lookup of item 7 fails
    // while the others still succeed.
    std::optional<QByteArray> FindResource(const QString& name, const QString& type) const override
    {
        const int item = fw::setup::PayloadItemOf(name, type);
        if (!items.contains(item))
            return std::nullopt;
        return items.value(item);
    }
    QMap<int, QByteArray> items;
};

// The wizard with every desktop call recorded; answers and folders are set by the test.
struct Wizard {
    // The calls capture this and the host keeps the address of payload, so a Wizard has to stay
    // where it was built.
    explicit Wizard(bool admin = false, QString programFiles = {})
    {
        fw::setup::SetupHost host;
        host.payload = &payload;
        host.isUserAdmin = [this] { return isAdmin; };
        host.programFiles = std::move(programFiles);
        host.webPage = QStringLiteral("https://product.example/");
        host.promotionPage = QStringLiteral("https://promotion.example/");
        host.message = [this](const QString& text, const QString& caption) { messages.append(caption + QLatin1Char('|') + text); };
        // The answer is read when the question comes, so a test can change answerYes between two
        // clicks.
        host.askYesNo = [this](const QString& text, const QString&) {
            questions.append(text);
            return answerYes;
        };
        host.browseFolder = [this](QWidget*, const QString& title) -> std::optional<QString> {
            browseTitles.append(title);
            return browsed;
        };
        host.openUrl = [this](const QString& url) { opened.append(url); };
        host.startProgram = [this](const QString& program, const QString& folder) {
            started.append(program + QLatin1Char('|') + folder);
            return true;
        };
        host.beep = [this] { ++beeps; };
        host.payloadPauseMs = 0;
        isAdmin = admin;
        form = std::make_unique<fw::setup::TForm1>(std::move(host));
    }

    // Welcome → Licence (accepted) → Destination, with the default folder.
    void toDestination()
    {
        form->Button1Click();
        form->RadioButton1->click();
        form->Button13Click();
    }
    // From Destination with `folder` (if given) to a finished install attempt.
    void install(const QString& folder = {}, bool desktopIcon = true)
    {
        // A null string keeps the folder already in the box, such as the default or a browsed one.
        if (!folder.isNull())
            form->Edit1->setText(folder);
        form->Button3Click();
        form->CheckBox1->setChecked(desktopIcon);
        form->Button7Click();
        form->Button9Click();
    }

    MemoryPayload payload;
    bool isAdmin = false;
    bool answerYes = false;
    std::optional<QString> browsed;
    QStringList messages, questions, browseTitles, opened, started;
    int beeps = 0;
    // Declared last so that it is destroyed first, while the payload and the lists its calls use
    // still exist.
    std::unique_ptr<fw::setup::TForm1> form;
};
