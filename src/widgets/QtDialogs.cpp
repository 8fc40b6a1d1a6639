/*
 * Implements the Dialogs interface with the desktop's real windows. Each method opens a Qt dialog,
 * blocks until the user closes it and turns that dialog's own sign of cancelling into the
 * interface's result: an empty string or list, an invalid colour, a cleared ok flag or a result
 * other than Accepted. No state is kept between calls. ChooseFont builds its dialog by hand so
 * that fonts can reach the caller while the dialog is still open. Message makes No the default
 * button whenever No is offered.
 */
#include "widgets/QtDialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace velmora::widgets {

// No optional here, so a cancelled dialog comes back as an empty list.
QStringList QtDialogs::OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

std::optional<QString> QtDialogs::OpenFile(QWidget* parent, const QString& title, const QString& folder,
                                           const QString& filter) {
    QString file = QFileDialog::getOpenFileName(parent, title, folder, filter);
    // Qt gives an empty string on cancel, so an empty path and a cancel are the same thing to the
    // caller.
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<QString> QtDialogs::ChooseFolder(QWidget* parent, const QString& title, const QString& folder) {
    QString chosen = QFileDialog::getExistingDirectory(parent, title, folder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> QtDialogs::SaveFile(QWidget* parent, const QString& title, const QString& file,
                                           const QString& filter) {
    QString chosen = QFileDialog::getSaveFileName(parent, title, file, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QColor> QtDialogs::ChooseColor(QWidget* parent, const QColor& initial) {
    QColor chosen = QColorDialog::getColor(initial, parent);
    // getColor returns an invalid QColor when the user cancels, and that maps to nullopt.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

std::optional<QFont> QtDialogs::ChooseFont(QWidget* parent, const QFont& initial,
                                           const std::function<void(const QFont&)>& apply) {
    // The dialog is a local, so the connection below, which holds apply by reference, is destroyed
    // with it when this function returns.
    QFontDialog dialog(initial, parent);
    if (apply) {
        // Every pick is applied at once, which is what an Apply button would give.
        QObject::connect(&dialog, &QFontDialog::currentFontChanged, &dialog,
                         [&apply](const QFont& font) { apply(font); });
    }
    // Fonts already passed to apply are not taken back on cancel, so a caller that previews them
    // must restore its own font.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFont();
}

std::optional<QString> QtDialogs::InputText(QWidget* parent, const QString& title, const QString& prompt,
                                            const QString& text) {
    bool ok = false;
    // Only ok tells a cancel apart, so an accepted empty text comes back as an empty QString
    // rather than nullopt.
    QString result = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return result;
}

QMessageBox::StandardButton QtDialogs::Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    // A question with No answers No to Enter, so nothing is replaced or removed by accident;
    // Escape gives No already.
    if (buttons.testFlag(QMessageBox::No)) box.setDefaultButton(QMessageBox::No);
    // With standard buttons, exec returns the button's StandardButton value, which the cast
    // restores.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool QtDialogs::Print(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    // The dialog is titled after the job it prints.
    if (!printer.docName().isEmpty()) dialog.setWindowTitle(printer.docName());
    // Accepted only means the printer has been set up; the caller still has to do the printing.
    return dialog.exec() == QDialog::Accepted;
}

int QtDialogs::Exec(QDialog& dialog) {
    // Returns whatever the dialog ended with, which is Accepted, Rejected or a value passed to
    // done().
    return dialog.exec();
}

void QtDialogs::OpenUrl(const QUrl& url) {
    // The result of openUrl is ignored, so a URL that cannot be opened fails silently.
    QDesktopServices::openUrl(url);
}

}  // namespace velmora::widgets
