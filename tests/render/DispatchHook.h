#pragma once
// Replaces one entry point of the default dispatcher while the hook lives, to
// watch what the code under test asks of Vulkan or to make a call fail. The
// replacement is a plain function; it reaches the real entry point through the
// hook's Original (kept in a static of the test).

namespace cvn::test {

template <typename Function> class DispatchHook
{
public:
    DispatchHook(Function& slot, Function replacement) : slot_(slot), original_(slot)
    {
        slot_ = replacement;
    }
    ~DispatchHook() { slot_ = original_; }
    DispatchHook(const DispatchHook&) = delete;
    DispatchHook& operator=(const DispatchHook&) = delete;

    Function Original() const { return original_; }

private:
    Function& slot_;
    Function original_;
};

} // namespace cvn::test
