/*
 * Does element-wise arithmetic and simple statistics on an array of doubles, with one mutex for
 * each vector. Methods reach the elements through the values pointer, which leads to the caller's
 * array or to the vector's own member, so copying and moving must set it anew. map and combine
 * carry the arithmetic and return a new vector that owns its elements, while mult changes them in
 * place. The mutex is not recursive, so a method holding it must not call another locking method
 * on the same vector.
 */
#include "calibration/MathVector.h"

#include <cmath>
#include <stdexcept>

namespace pelnora {

namespace {

// Called with locks held; the guards release them as the exception unwinds.
[[noreturn]] void indexError(int i, std::size_t size) {
    throw std::out_of_range("index " + std::to_string(i) + " out of range for length " +
                            std::to_string(size));
}

} // namespace

MathVector::MathVector(std::vector<double> &wrapped) : values(&wrapped) {}

// A negative n becomes 0 for the allocation, since its cast to size_t would be a huge length; the
// body then throws.
MathVector::MathVector(int n) : owned(n > 0 ? static_cast<std::size_t>(n) : 0, 0.0), values(&owned) {
    if (n < 0)
        throw std::invalid_argument("negative vector size");
}

// The copy always owns its elements, even when other wraps a caller's array, so writes to the copy
// do not reach that array.
MathVector::MathVector(const MathVector &other) : values(&owned) {
    std::lock_guard<std::mutex> g(other.lock);
    owned = *other.values;
}

MathVector::MathVector(MathVector &&other) noexcept : values(&owned) {
    std::lock_guard<std::mutex> g(other.lock);
    // An owned array is moved and values stays on this object's own member; copying the pointer
    // would leave it aimed into other, which may soon be destroyed.
    if (other.values == &other.owned)
        owned = std::move(other.owned);
    else
        values = other.values; // keeps wrapping the same caller array
}

int MathVector::size() const {
    std::lock_guard<std::mutex> g(lock);
    return static_cast<int>(values->size());
}

// Returns a copy for wrapped arrays too, so later writes through the vector do not show in it.
std::vector<double> MathVector::getArray() const {
    std::lock_guard<std::mutex> g(lock);
    return *values;
}

double MathVector::at(int i) const {
    std::lock_guard<std::mutex> g(lock);
    if (i < 0 || static_cast<std::size_t>(i) >= values->size())
        indexError(i, values->size());
    return (*values)[i];
}

void MathVector::set(int i, double v) {
    std::lock_guard<std::mutex> g(lock);
    if (i < 0 || static_cast<std::size_t>(i) >= values->size())
        indexError(i, values->size());
    (*values)[i] = v;
}

double MathVector::sum() const {
    std::lock_guard<std::mutex> g(lock);
    double s = 0.0;
    for (double v : *values)
        s += v;
    return s;
}

// Repeats the loop because calling sum() would lock the mutex twice. An empty vector gives 0 / 0,
// which is NaN.
double MathVector::mean() const {
    std::lock_guard<std::mutex> g(lock);
    double s = 0.0;
    for (double v : *values)
        s += v;
    return s / static_cast<double>(values->size());
}

// Comparisons with NaN are false, so a NaN in first place is returned and a later one is skipped:
// {NaN, 1} gives NaN, {1, NaN} gives 1.
double MathVector::min() const {
    std::lock_guard<std::mutex> g(lock);
    if (values->empty())
        indexError(0, 0);
    double m = (*values)[0];
    for (double v : *values)
        if (v < m)
            m = v;
    return m;
}

double MathVector::max() const {
    std::lock_guard<std::mutex> g(lock);
    if (values->empty())
        indexError(0, 0);
    double m = (*values)[0];
    for (double v : *values)
        if (v > m)
            m = v;
    return m;
}

// f runs under the lock, so it must not call back into this vector. r is still local and needs no
// lock of its own.
template <typename F> MathVector MathVector::map(F f) const {
    std::lock_guard<std::mutex> g(lock);
    MathVector r(static_cast<int>(values->size()));
    for (std::size_t i = 0; i < values->size(); ++i)
        r.owned[i] = f((*values)[i]);
    return r;
}

template <typename F> MathVector MathVector::combine(const MathVector &other, F f) const {
    std::unique_lock<std::mutex> mine(lock, std::defer_lock);
    std::unique_lock<std::mutex> theirs(other.lock, std::defer_lock);
    if (&other == this)
        mine.lock();
    else
        std::lock(mine, theirs);
    const std::vector<double> &a = *values;
    const std::vector<double> &b = *other.values;
    // Reports the first missing index: lengths 3 and 2 give index 2 for length 2. Surplus elements
    // of a longer b are ignored.
    if (b.size() < a.size())
        indexError(static_cast<int>(b.size()), b.size());
    MathVector r(static_cast<int>(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        r.owned[i] = f(a[i], b[i]);
    return r;
}

MathVector MathVector::pow(double p) const {
    return map([p](double v) { return std::pow(v, p); });
}
MathVector MathVector::sqrt() const {
    return map([](double v) { return std::sqrt(v); });
}
MathVector MathVector::log() const {
    return map([](double v) { return std::log(v); });
}
MathVector MathVector::exp() const {
    return map([](double v) { return std::exp(v); });
}

MathVector MathVector::add(const MathVector &o) const {
    return combine(o, [](double a, double b) { return a + b; });
}
MathVector MathVector::substract(const MathVector &o) const {
    return combine(o, [](double a, double b) { return a - b; });
}
MathVector MathVector::multiply(const MathVector &o) const {
    return combine(o, [](double a, double b) { return a * b; });
}
MathVector MathVector::divide(const MathVector &o) const {
    return combine(o, [](double a, double b) { return a / b; });
}

MathVector MathVector::add(double s) const {
    return map([s](double v) { return v + s; });
}
MathVector MathVector::substract(double s) const {
    return map([s](double v) { return v - s; });
}
MathVector MathVector::multiply(double s) const {
    return map([s](double v) { return v * s; });
}
MathVector MathVector::divide(double s) const {
    return map([s](double v) { return v / s; });
}

// Writes into the wrapped array if there is one. With itself as the argument it squares the
// elements, as each product is read before it is stored.
void MathVector::mult(const MathVector &other) {
    std::unique_lock<std::mutex> mine(lock, std::defer_lock);
    std::unique_lock<std::mutex> theirs(other.lock, std::defer_lock);
    if (&other == this)
        mine.lock();
    else
        std::lock(mine, theirs);
    std::vector<double> &a = *values;
    const std::vector<double> &b = *other.values;
    // Unlike combine, a longer other vector is rejected as well. The check precedes the loop, so a
    // mismatch changes nothing.
    if (a.size() != b.size())
        indexError(static_cast<int>(std::min(a.size(), b.size())), std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] *= b[i];
}

void MathVector::mult(double s) {
    std::lock_guard<std::mutex> g(lock);
    for (double &v : *values)
        v *= s;
}

} // namespace pelnora
