/*
 * Implements a test double for the dialogs. The Answer overloads, BrowseFontThenCancel and Cancel
 * push replies onto a first-in, first-out queue and return *this so that calls can be chained.
 * Each dialog method first records an Asked entry and then takes the front reply through Next<T>,
 * which turns a cancel or an empty queue into nullopt and throws logic_error when the reply is of
 * the wrong type. Methods without an optional result fall back to a value of their own: an empty
 * list, false, the Escape button or a rejected dialog. OpenUrl only records the URL.
 */
#include "widgets/ScriptedDialogs.h"

#include <QDialog>
#include <QPrinter>

namespace velmora::widgets {

ScriptedDialogs& ScriptedDialogs::Answer(QStringList files) {
    answers_.emplace_back(std::move(files));
    return *this;
}
ScriptedDialogs& ScriptedDialogs::Answer(QString text) {
    answers_.emplace_back(std::move(text));
    return *this;
}
ScriptedDialogs& ScriptedDialogs::Answer(QColor colour) {
    answers_.emplace_back(colour);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::Answer(QFont font) {
    answers_.emplace_back(std::move(font));
    return *this;
}
// The BrowsedFont wrapper gives this reply its own variant alternative, so it cannot be mistaken
// for an accepting Answer(QFont).
ScriptedDialogs& ScriptedDialogs::BrowseFontThenCancel(QFont font) {
    answers_.emplace_back(BrowsedFont{std::move(font)});
    return *this;
}
ScriptedDialogs& ScriptedDialogs::Answer(QMessageBox::StandardButton button) {
    answers_.emplace_back(button);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::Answer(bool confirmed) {
    answers_.emplace_back(confirmed);
    return *this;
}
ScriptedDialogs& ScriptedDialogs::Answer(DialogAction action) {
    answers_.emplace_back(std::move(action));
    return *this;
}
// monostate serves as the cancel marker for any kind of question, because Next tests for it before
// it checks the type.
ScriptedDialogs& ScriptedDialogs::Cancel() {
    answers_.emplace_back(std::monostate{});
    return *this;
}

template <typename T>
std::optional<T> ScriptedDialogs::Next(const QString& kind) {
    // Running out of script counts as a cancel, so a test only needs to script the questions that
    // get answered.
    if (answers_.empty()) return std::nullopt;
    // The reply is removed before its type is checked, so even a mismatch that throws uses it up.
    Reply reply = std::move(answers_.front());
    answers_.pop_front();
    if (std::holds_alternative<std::monostate>(reply)) return std::nullopt;
    if (!std::holds_alternative<T>(reply)) {
        throw std::logic_error("the script holds an answer of another kind for " + kind.toStdString());
    }
    return std::get<T>(std::move(reply));
}

QStringList ScriptedDialogs::OpenFiles(QWidget*, const QString& title, const QString& folder,
                                       const QString& filter) {
    asked_.push_back({"OpenFiles", title, folder, filter, {}});
    // A cancel becomes an empty list, the same result the real file dialog gives.
    return Next<QStringList>("OpenFiles").value_or(QStringList{});
}

std::optional<QString> ScriptedDialogs::OpenFile(QWidget*, const QString& title, const QString& folder,
                                                 const QString& filter) {
    asked_.push_back({"OpenFile", title, folder, filter, {}});
    return Next<QString>("OpenFile");
}

std::optional<QString> ScriptedDialogs::ChooseFolder(QWidget*, const QString& title, const QString& folder) {
    asked_.push_back({"ChooseFolder", title, folder, {}, {}});
    return Next<QString>("ChooseFolder");
}

std::optional<QString> ScriptedDialogs::SaveFile(QWidget*, const QString& title, const QString& file,
                                                 const QString& filter) {
    asked_.push_back({"SaveFile", title, file, filter, {}});
    return Next<QString>("SaveFile");
}

std::optional<QColor> ScriptedDialogs::ChooseColor(QWidget*, const QColor& initial) {
    // Only the colour's name, for example "#ff0000", is recorded, and it goes into the text field.
    asked_.push_back({"ChooseColor", {}, {}, {}, initial.name()});
    return Next<QColor>("ChooseColor");
}

std::optional<QFont> ScriptedDialogs::ChooseFont(QWidget*, const QFont& initial,
                                                 const std::function<void(const QFont&)>& apply) {
    asked_.push_back({"ChooseFont", {}, {}, {}, initial.toString()});
    // Must come before Next, because Next<QFont> would throw on a BrowsedFont. The font is applied
    // and then nullopt is returned, as when a user picks a font and then cancels.
    if (!answers_.empty() && std::holds_alternative<BrowsedFont>(answers_.front())) {
        const QFont browsed = std::get<BrowsedFont>(answers_.front()).font;
        answers_.pop_front();
        if (apply) apply(browsed);
        return std::nullopt;
    }
    auto font = Next<QFont>("ChooseFont");
    // An accepted font is also applied once, as the real dialog's signal would do.
    if (font && apply) apply(*font);
    return font;
}

std::optional<QString> ScriptedDialogs::InputText(QWidget*, const QString& title, const QString& prompt,
                                                  const QString& text) {
    // Prompt and preset text are joined by a newline, so prompt "Name:" with text "a" is recorded
    // as "Name:\na".
    asked_.push_back({"InputText", title, {}, {}, prompt + '\n' + text});
    return Next<QString>("InputText");
}

QMessageBox::StandardButton ScriptedDialogs::Message(QWidget*, QMessageBox::Icon, const QString& title,
                                                     const QString& text,
                                                     QMessageBox::StandardButtons buttons) {
    asked_.push_back({"Message", title, {}, {}, text});
    // A scripted button is returned even when it is not among the buttons offered.
    if (auto button = Next<QMessageBox::StandardButton>("Message")) return *button;
    // Unscripted: the answer a box gives when it is closed with Escape.
    if (buttons.testFlag(QMessageBox::Cancel)) return QMessageBox::Cancel;
    if (buttons.testFlag(QMessageBox::No)) return QMessageBox::No;
    return QMessageBox::Ok;
}

bool ScriptedDialogs::Print(QWidget*, QPrinter& printer) {
    asked_.push_back({"Print", printer.docName(), {}, {}, {}});
    // An unscripted print counts as declined, so nothing gets printed.
    return Next<bool>("Print").value_or(false);
}

int ScriptedDialogs::Exec(QDialog& dialog) {
    asked_.push_back({"Exec", dialog.windowTitle(), {}, {}, {}});
    // show rather than exec, so the action runs right away against visible widgets without a
    // nested event loop.
    dialog.show();
    if (auto action = Next<DialogAction>("Exec")) (*action)(dialog);
    // If the action closed the dialog, its own result stands; otherwise reject sets Rejected and
    // hides the dialog.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

void ScriptedDialogs::OpenUrl(const QUrl& url) {
    // Nothing is opened; tests read the list through OpenedUrls.
    urls_.push_back(url);
}

}  // namespace velmora::widgets
