/*
 * Declares the Dialogs implementation that shows real desktop windows; its scripted twin serves
 * tests through the same interface. The class is final, and each override blocks until its window
 * is closed.
 */
#pragma once
// The real dialogs of the desktop.
#include "widgets/Dialogs.h"

namespace velmora::widgets {

class QtDialogs final : public Dialogs {
  public:
    QStringList OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter) override;
    std::optional<QString> OpenFile(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& folder) override;
    std::optional<QString> SaveFile(QWidget* parent, const QString& title, const QString& file,
                                    const QString& filter) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    // apply is called with every font the user passes over while the dialog is open, even when the
    // dialog is cancelled afterwards.
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial,
                                    const std::function<void(const QFont&)>& apply) override;
    std::optional<QString> InputText(QWidget* parent, const QString& title, const QString& prompt,
                                     const QString& text) override;
    // Returns the button pressed; when No is among the buttons it is also the default.
    QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons) override;
    bool Print(QWidget* parent, QPrinter& printer) override;
    // Modal windows are run through this call so that tests can drive them through the same
    // interface instead of a real event loop.
    int Exec(QDialog& dialog) override;
    void OpenUrl(const QUrl& url) override;
};

}  // namespace velmora::widgets
