#pragma once
// Dialogs for tests: every question takes the next scripted answer and is recorded with what it
// showed (title, start folder or file, filter, text). A question with no answer left is cancelled;
// a scripted modal window with no action left is closed as by its close box.
#include <deque>
#include <stdexcept>
#include <variant>
#include <vector>

#include "widgets/Dialogs.h"

namespace velmora::widgets {

class ScriptedDialogs final : public Dialogs {
  public:
    struct Asked {
        QString kind;    // "OpenFiles", "OpenFile", "ChooseFolder", "SaveFile", "ChooseColor",
                         // "ChooseFont", "InputText", "Message", "Print", "Exec"
        QString title;   // the window title (for Exec: the dialog's title; for Print: the job)
        QString folder;  // start folder, or the proposed file of SaveFile
        QString filter;
        QString text;  // prompt and preset text, or the message
    };
    // Acts in a shown modal window (clicks, typing); the window is closed as by its close box
    // when the action leaves it open.
    using DialogAction = std::function<void(QDialog&)>;

    // Answers in the order the questions will come.
    ScriptedDialogs& Answer(QStringList files);  // OpenFiles
    ScriptedDialogs& Answer(QString text);       // OpenFile, ChooseFolder, SaveFile, InputText
    ScriptedDialogs& Answer(QColor colour);      // ChooseColor
    ScriptedDialogs& Answer(QFont font);         // ChooseFont
    // ChooseFont: the user picks `font` in the open dialog (applied at once), then cancels.
    ScriptedDialogs& BrowseFontThenCancel(QFont font);
    ScriptedDialogs& Answer(QMessageBox::StandardButton button);  // Message
    ScriptedDialogs& Answer(bool confirmed);                      // Print
    ScriptedDialogs& Answer(DialogAction action);                 // Exec
    ScriptedDialogs& Cancel();                                    // any question

    const std::vector<Asked>& AskedSoFar() const { return asked_; }
    const std::vector<QUrl>& OpenedUrls() const { return urls_; }
    std::size_t Unanswered() const { return answers_.size(); }

    QStringList OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter) override;
    std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& folder) override;
    std::optional<QString> SaveFile(QWidget* parent, const QString& title, const QString& file,
                                    const QString& filter) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial,
                                    const std::function<void(const QFont&)>& apply) override;
    std::optional<QString> InputText(QWidget* parent, const QString& title, const QString& prompt,
                                     const QString& text) override;
    QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
    int Exec(QDialog& dialog) override;
    void OpenUrl(const QUrl& url) override;

  private:
    struct BrowsedFont {
        QFont font;
    };
    using Reply = std::variant<std::monostate, QStringList, QString, QColor, QFont,
                               QMessageBox::StandardButton, bool, DialogAction, BrowsedFont>;
    // The next answer if it is a T; nullopt for a cancel or an empty script; a wrong kind is a
    // broken script and throws.
    template <typename T>
    std::optional<T> Next(const QString& kind);

    std::deque<Reply> answers_;
    std::vector<Asked> asked_;
    std::vector<QUrl> urls_;
};

}  // namespace velmora::widgets
