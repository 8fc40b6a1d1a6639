#pragma once
// Every modal question a window asks goes through Dialogs, never straight to QFileDialog and
// friends: the program uses QtDialogs, which shows the real dialogs; tests use ScriptedDialogs,
// which answers from a script and records what was asked.
#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace velmora::widgets {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Each returns nothing (an empty list) when the user cancels.
    virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter) = 0;
    virtual std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter) = 0;
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                                const QString& folder) = 0;
    // `file` is the proposed name, with or without a folder.
    virtual std::optional<QString> SaveFile(QWidget* parent, const QString& title, const QString& file,
                                            const QString& filter) = 0;
    virtual std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) = 0;
    // `apply` runs for the dialog's Apply button, without closing it, where the dialog has one.
    virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial,
                                            const std::function<void(const QFont&)>& apply = {}) = 0;
    virtual std::optional<QString> InputText(QWidget* parent, const QString& title, const QString& prompt,
                                             const QString& text) = 0;
    virtual QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    // The print dialog for `printer`, titled after its job (docName); true when the user confirmed it.
    virtual bool Print(QWidget* parent, QPrinter& printer) = 0;

    // The program's own modal windows (editor, previews, about box, language chooser) are shown
    // here too, so a test can act in them and close them instead of blocking in exec().
    virtual int Exec(QDialog& dialog) = 0;
    // Hands an address to the desktop (the web browser for http and https).
    virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace velmora::widgets
