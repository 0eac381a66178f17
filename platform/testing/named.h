#pragma once
// The parameter of a parameterised test that ctest should list by a name: ctest names a case
// after its printed parameter ("Models/CompilerEveryModel.X/NX40"), while a name generator
// would leave gtest's "# GetParam() = ..." comment in every ctest name.
#include <ostream>

namespace testutil {
template <class T = int>
struct Named {
    const char* name;
    T value{};
};

template <class T>
void PrintTo(const Named<T>& n, std::ostream* os)
{
    *os << n.name;
}
}  // namespace testutil
