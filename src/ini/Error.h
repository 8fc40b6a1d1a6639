#pragma once
// The one error type of the core: a message a user can read, naming the file and the reason.
#include <stdexcept>
#include <string>

namespace velmora {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velmora
