#pragma once
// The one error type of the core: a message a user can read, naming the file and the reason.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// A message kept in parts, so a window can translate the English pattern and put the parts (paths,
// reasons, names) back in: "{1}", "{2}", ... in the pattern stand for parts[0], parts[1], ...
struct Message {
    std::string pattern;
    std::vector<std::string> parts;

    bool Empty() const { return pattern.empty(); }
    // The pattern with its parts filled in; a part's own text is never searched for "{n}" again.
    std::string Text() const {
        std::string out;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
                pattern[i + 2] == '}' && std::size_t(pattern[i + 1] - '1') < parts.size()) {
                out += parts[std::size_t(pattern[i + 1] - '1')];
                i += 2;
            } else {
                out += pattern[i];
            }
        }
        return out;
    }
};

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& text) : Error(Message{text, {}}) {}
    explicit Error(const char* text) : Error(std::string(text)) {}
    // "Cannot read {1}: {2}" with {path, reason}: what() is the English text.
    Error(std::string pattern, std::vector<std::string> parts) : Error(Message{std::move(pattern), std::move(parts)}) {}
    explicit Error(Message message)
        : std::runtime_error(message.Text()), message_(std::make_shared<const Message>(std::move(message))) {}

    const Message& Parts() const { return *message_; }

private:
    std::shared_ptr<const Message> message_;  // shared: copying an exception must not throw
};

}  // namespace velmora
