/*
 * Checks a registry that holds one provider for an interface type: finding it, replacing it,
 * withdrawing it and, when it was handed over as a unique_ptr, destroying it. Providers given as
 * plain pointers stay the caller's, here objects on the stack.
 */
#include "platform/core/services.h"
#include <gtest/gtest.h>

namespace {
struct IGreeter {
    virtual ~IGreeter() = default;
    virtual int Greet() const = 0;
};
struct IOther {
    virtual ~IOther() = default;
};
struct Greeter : IGreeter {
    explicit Greeter(int v, int* destroyed = nullptr) : value(v), gone(destroyed) {}
    // Without a counter nothing is recorded; a counter given has to outlive the object.
    ~Greeter() override { if (gone) ++*gone; }
    int Greet() const override { return value; }
    int value;
    int* gone;
};
}  // namespace

TEST(Services, ProvidersAreFoundByInterfaceReplacedAndWithdrawn)
{
    CServiceRegistry reg;
    EXPECT_EQ(reg.Get<IGreeter>(), nullptr);
    Greeter a(1), b(2);
    reg.Provide<IGreeter>(&a);
    EXPECT_EQ(reg.Get<IGreeter>()->Greet(), 1);
    EXPECT_EQ(reg.Get<IOther>(), nullptr);
    reg.Provide<IGreeter>(&b);
    EXPECT_EQ(reg.Get<IGreeter>()->Greet(), 2);
    reg.Withdraw<IGreeter>(&a);  // not the provider any more: stays
    EXPECT_EQ(reg.Get<IGreeter>(), &b);
    reg.Withdraw<IGreeter>(&b);
    EXPECT_EQ(reg.Get<IGreeter>(), nullptr);
}

TEST(Services, OwnedProvidersGoWithTheRegistryOrTheirReplacement)
{
    int gone = 0;
    {
        CServiceRegistry reg;
        reg.Provide<IGreeter>(std::make_unique<Greeter>(7, &gone));
        EXPECT_EQ(reg.Get<IGreeter>()->Greet(), 7);
        reg.Provide<IGreeter>(std::make_unique<Greeter>(8, &gone));
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(reg.Get<IGreeter>()->Greet(), 8);
    }
    // Replacing 7 made it 1; the end of the registry destroys 8 and makes it 2.
    EXPECT_EQ(gone, 2);
}
