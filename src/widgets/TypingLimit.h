#pragma once
// A limit on what the user may type into an edit, which leaves text set by the program alone:
// QLineEdit's own maximum length would cut a value read from a file (a width of 12000 in a
// four-character edit) and so change it behind the user's back.
#include <QValidator>

namespace velmora::widgets {

class TypingLimit : public QValidator {
  public:
    TypingLimit(int maxLength, QObject* parent) : QValidator(parent), maxLength_(maxLength) {}
    State validate(QString& text, int&) const override {
        return text.size() <= maxLength_ ? Acceptable : Invalid;
    }
    int MaxLength() const { return maxLength_; }

  private:
    int maxLength_;
};

}  // namespace velmora::widgets
