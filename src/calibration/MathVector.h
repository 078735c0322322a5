#pragma once
// A small element-wise numeric vector for the regression code. Every
// operation holds the vector's own lock while it runs; operations that
// combine two vectors lock both. A vector either wraps a caller's array
// (writes through the vector are seen in that array, which must outlive the
// vector and must not be resized meanwhile) or owns its elements.

#include <mutex>
#include <vector>

namespace pelnora {

class MathVector {
  public:
    // Wraps the caller's array itself; no copy is made.
    explicit MathVector(std::vector<double> &values);
    // n zeros, owned by the vector.
    explicit MathVector(int n);

    MathVector(const MathVector &other);
    MathVector(MathVector &&other) noexcept;
    MathVector &operator=(const MathVector &) = delete;
    MathVector &operator=(MathVector &&) = delete;

    int size() const;
    // The backing elements: the wrapped array, or a copy of the owned ones.
    std::vector<double> getArray() const;

    // Element access; an index outside 0..size()-1 throws std::out_of_range.
    double at(int i) const;
    void set(int i, double v);

    double sum() const;
    double mean() const;
    // Smallest / largest element; an empty vector throws std::out_of_range.
    double min() const;
    double max() const;

    MathVector pow(double p) const;
    MathVector sqrt() const;
    MathVector log() const;
    MathVector exp() const;

    // Element-wise with another vector; the result has this vector's length,
    // and a shorter other vector throws std::out_of_range.
    MathVector add(const MathVector &other) const;
    MathVector substract(const MathVector &other) const;
    MathVector multiply(const MathVector &other) const;
    MathVector divide(const MathVector &other) const;

    MathVector add(double v) const;
    MathVector substract(double v) const;
    MathVector multiply(double v) const;
    MathVector divide(double v) const;

    // In place; a vector of another size throws std::out_of_range.
    void mult(const MathVector &other);
    void mult(double v);

  private:
    template <typename F> MathVector map(F f) const;
    template <typename F> MathVector combine(const MathVector &other, F f) const;

    mutable std::mutex lock;
    std::vector<double> owned;
    std::vector<double> *values; // the wrapped array, or &owned
};

} // namespace pelnora
