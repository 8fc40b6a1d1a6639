#pragma once
// The about box: the program's name and version, and a link to its web page that turns red
// under the pointer and opens in the browser when clicked.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace velmora::widgets {
class Dialogs;
}

namespace velmora::i18n {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    // `title` is the program's name and version, kProgramTitle (base/Version.h).
    AboutBox(widgets::Dialogs& dialogs, const QString& title, QWidget* parent = nullptr);

    // The box's four language keys.
    void BindLanguage(class Language& language);

    void LabelSiteMouseMove();
    void Panel1MouseMove();
    void LabelSiteMouseDown();
    void ButtonOkClick();

    static const QColor kLinkColor;
    static const QColor kLinkHoverColor;

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* LabelTitle;
    QLabel* LabelAbout;
    QLabel* LabelAuthor;
    QLabel* LabelEmail;
    QLabel* LabelSite;
    QPushButton* ButtonOk;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void SetLinkColor(const QColor& colour);

    widgets::Dialogs& dialogs_;
};

}  // namespace velmora::i18n
