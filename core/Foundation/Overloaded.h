// The overload set for visiting a std::variant: std::visit(Overloaded{[](const A&) {...}, ...}, v).
#pragma once

namespace corvane {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace corvane
