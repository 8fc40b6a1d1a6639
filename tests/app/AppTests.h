#pragma once
// The window tests share one application object (the program's own, with its error hook and
// look), so each test class registers here and TestMain runs them all.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<TestFactory>& AppTestRegistry() {
    static std::vector<TestFactory> registry;
    return registry;
}

struct RegisterAppTest {
    explicit RegisterAppTest(TestFactory factory) { AppTestRegistry().push_back(std::move(factory)); }
};

}  // namespace velmora::testing

#define VELMORA_REGISTER_APP_TEST(Class)                              \
    static const velmora::testing::RegisterAppTest registered##Class( \
        [] { return std::unique_ptr<QObject>(std::make_unique<Class>().release()); });
