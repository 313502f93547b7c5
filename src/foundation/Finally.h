#pragma once
// Runs a function when the scope ends, also when it ends by an exception: restores a flag, a
// cursor or a state that an operation changes for its duration. The function must not throw.

namespace quillora {

template <class F>
struct TFinally {
    F Fn;
    ~TFinally() { Fn(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

} // namespace quillora
