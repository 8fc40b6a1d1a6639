/*
 * A fixed-size about dialog built with absolute geometry: a sunken panel holds the program icon
 * and coloured labels, one of which acts as a web link, plus an OK button that accepts. The dialog
 * filters events on the panel and on the link label. Pointer movement and keyboard focus switch
 * the link between kLinkColor and kLinkHoverColor. A press, Return, Enter or Space on the link
 * hands its text to Dialogs::OpenUrl once it parses as an http or https address with a host.
 * BindLanguage ties the title and three captions to language keys, and showEvent fits the link
 * label to whatever text it then holds.
 */
#include "i18n/AboutBox.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QUrl>

#include "i18n/Language.h"
#include "widgets/Dialogs.h"

namespace velmora::i18n {

const QColor AboutBox::kLinkColor = Qt::blue;
const QColor AboutBox::kLinkHoverColor = Qt::red;

namespace {

// Builds a plain-text label with its own text colour and boldness, placed at a fixed rectangle
// inside `parent`.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QColor& colour, bool bold,
                  QRect place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);  // texts from language files are never markup
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setGeometry(place);
    return label;
}

}  // namespace

AboutBox::AboutBox(widgets::Dialogs& dialogs, const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), dialogs_(dialogs) {
    setObjectName("FormAbout");
    setWindowTitle("About Program");
    setFixedSize(321, 196);

    // Mouse tracking lets the panel see moves with no button held, so leaving the link onto the
    // panel restores its normal colour.
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 305, 177);
    Panel1->setMouseTracking(true);
    Panel1->installEventFilter(this);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 32, 32);
    ProgramIcon->setScaledContents(true);
    // The application's window icon is drawn at 32x32 to fill the label.
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    const QColor navy(0, 0, 128);
    const QColor teal(0, 128, 128);
    LabelTitle = MakeLabel(Panel1, "LabelTitle", title, navy, true, {48, 8, 240, 16});
    LabelAbout =
        MakeLabel(Panel1, "LabelAbout", "protect your images and photos", Qt::blue, false, {48, 24, 250, 16});
    LabelAuthor = MakeLabel(Panel1, "LabelAuthor", "The Velmora developers", navy, true, {8, 80, 290, 16});
    LabelEmail = MakeLabel(Panel1, "LabelEmail", "velmora@example.org", teal, true, {8, 96, 290, 16});
    LabelEmail->setWordWrap(true);
    LabelSite =
        MakeLabel(Panel1, "LabelSite", "https://velmora.example.org/", kLinkColor, false, {8, 112, 238, 16});
    QFont underlined = LabelSite->font();
    underlined.setUnderline(true);
    LabelSite->setFont(underlined);
    LabelSite->setMouseTracking(true);
    // Reachable by Tab too, so the address can be opened without a mouse.
    LabelSite->setFocusPolicy(Qt::TabFocus);
    LabelSite->installEventFilter(this);

    ButtonOk = new QPushButton("OK", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setGeometry(119, 148, 74, 25);
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &AboutBox::ButtonOkClick);
    // Tab moves from OK to the link, the only other focusable control.
    setTabOrder(ButtonOk, LabelSite);
}

void AboutBox::BindLanguage(Language& language) {
    // Only these four texts follow the language; the author and e-mail labels keep their fixed
    // texts.
    language.BindTitle("FormAbout->Caption", *this);
    language.BindCaption("FormAbout->LabelAbout->Caption", *LabelAbout);
    language.BindCaption("FormAbout->LabelAuthor->Caption", *LabelAuthor);
    language.BindCaption("FormAbout->LabelSite->Caption", *LabelSite);
}

void AboutBox::SetLinkColor(const QColor& colour) {
    // The colour is changed through the label's palette, matching how MakeLabel set it. Both the
    // pointer and focus handlers use this path.
    QPalette palette = LabelSite->palette();
    palette.setColor(QPalette::WindowText, colour);
    LabelSite->setPalette(palette);
}

void AboutBox::LabelSiteMouseMove() {
    LabelSite->setCursor(Qt::PointingHandCursor);
    SetLinkColor(kLinkHoverColor);
}

void AboutBox::Panel1MouseMove() {
    SetLinkColor(kLinkColor);
}

void AboutBox::LabelSiteMouseDown() {
    // The label's text may come from a language file; only a web address is handed on.
    const QUrl url(LabelSite->text().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty())
        dialogs_.OpenUrl(url);
}

void AboutBox::ButtonOkClick() {
    accept();
}

void AboutBox::showEvent(QShowEvent* event) {
    // The link reacts only over its text, whatever length the language gave it.
    LabelSite->adjustSize();
    QDialog::showEvent(event);
    // Focus is set after the base showEvent so it is not overridden when the dialog is shown.
    ButtonOk->setFocus();  // the box opens with the keys on OK; Tab reaches the link

}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == LabelSite) {
            LabelSiteMouseMove();
            return true;  // not passed on to the panel beneath, which would turn it blue again
        }
        // Panel moves are not consumed, so the panel still receives them.
        if (watched == Panel1) Panel1MouseMove();
    } else if (event->type() == QEvent::MouseButtonPress && watched == LabelSite) {
        // Clicks on the link are consumed, so the label never handles them itself.
        LabelSiteMouseDown();
        return true;
    } else if (watched == LabelSite && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Focus shows as the pointer does: the link red while it has the keys.
        SetLinkColor(event->type() == QEvent::FocusIn ? kLinkHoverColor : kLinkColor);
    } else if (watched == LabelSite && event->type() == QEvent::KeyPress) {
        // The cast holds because the event type is KeyPress.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            LabelSiteMouseDown();
            return true;  // not the default button's Enter
        }
    }
    // All other events go to the base handler unchanged.
    return QDialog::eventFilter(watched, event);
}

}  // namespace velmora::i18n
