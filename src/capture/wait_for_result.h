#pragma once

#include <QCoroTask>

#include <optional>
#include <utility>

namespace lumisnap {

namespace detail {
template <typename T> QCoro::Task<> storeResult(QCoro::Task<T> task, std::optional<T> &out)
{
    out.emplace(co_await std::move(task));
}
} // namespace detail

// Runs `task` to its end in a nested event loop and returns its value. Unlike QCoro::waitFor,
// the value need not be default-constructible (Expected<T> is not).
template <typename T> T waitForResult(QCoro::Task<T> task)
{
    std::optional<T> result;
    QCoro::waitFor(detail::storeResult(std::move(task), result));
    return std::move(*result);
}

} // namespace lumisnap
