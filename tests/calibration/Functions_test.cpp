// Forward and inverse model functions and the element-wise vector.
#include "calibration/Functions.h"
#include "calibration/MathVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using pelnora::Functions;
using pelnora::MathVector;

namespace {

using Vec = std::vector<double>;
using Scalar = std::function<double(const Vec &, double)>;
using Array = std::function<Vec(const Vec &, const Vec &)>;

// One row per model: the function and its inverse, each for a single value and for an array, with
// coefficients and one worked point.
struct Model {
    const char *name;
    Scalar forward, inverse;
    Array forwardAll, inverseAll;
    Vec c;
    double v, expected; // forward(c, v) = expected
};

std::vector<Model> models() {
    using F = Functions;
    // Each lambda picks an overload by its parameter types, since the bare name of an overloaded
    // function would be ambiguous. The worked points are 10 + 50 * 5 = 260, 2 * exp(0.5 * 2) = 2e,
    // 900 - 150 * ln(e^2) = 600 and 3 * 4^2 = 48.
    return {
        {"linear", [](const Vec &c, double v) { return F::linear(c, v); },
         [](const Vec &c, double v) { return F::linear_inv(c, v); },
         [](const Vec &c, const Vec &v) { return F::linear(c, v); },
         [](const Vec &c, const Vec &v) { return F::linear_inv(c, v); }, {10, 50}, 5.0, 260.0},
        {"exponential", [](const Vec &c, double v) { return F::exponential(c, v); },
         [](const Vec &c, double v) { return F::exponential_inv(c, v); },
         [](const Vec &c, const Vec &v) { return F::exponential(c, v); },
         [](const Vec &c, const Vec &v) { return F::exponential_inv(c, v); }, {2, 0.5}, 2.0,
         2.0 * std::exp(1.0)},
        {"logarithmic", [](const Vec &c, double v) { return F::logarithmic(c, v); },
         [](const Vec &c, double v) { return F::logarithmic_inv(c, v); },
         [](const Vec &c, const Vec &v) { return F::logarithmic(c, v); },
         [](const Vec &c, const Vec &v) { return F::logarithmic_inv(c, v); }, {900, -150},
         std::exp(2.0), 600.0},
        {"power", [](const Vec &c, double v) { return F::power(c, v); },
         [](const Vec &c, double v) { return F::power_inv(c, v); },
         [](const Vec &c, const Vec &v) { return F::power(c, v); },
         [](const Vec &c, const Vec &v) { return F::power_inv(c, v); }, {3, 2}, 4.0, 48.0},
    };
}

} // namespace

TEST(Functions, ForwardValuesAndRoundTrips) {
    for (const Model &m : models()) {
        // The tolerance grows with the expected value, so it asks for about 12 correct digits at
        // any size.
        EXPECT_NEAR(m.forward(m.c, m.v), m.expected, 1e-12 * std::fabs(m.expected)) << m.name;
        // All values are above zero because the logarithm needs that. 0.5 and 1.0 cover a negative
        // and a zero logarithm.
        for (double v : {0.5, 1.0, 3.7, 9.25}) {
            EXPECT_NEAR(m.inverse(m.c, m.forward(m.c, v)), v, 1e-12 * v) << m.name << " " << v;
        }
        const Vec values = {0.5, 1.0, 3.7};
        const Vec fwd = m.forwardAll(m.c, values);
        const Vec back = m.inverseAll(m.c, fwd);
        ASSERT_EQ(fwd.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The array form must give the same value as the single form, element by element.
            EXPECT_DOUBLE_EQ(fwd[i], m.forward(m.c, values[i])) << m.name;
            EXPECT_NEAR(back[i], values[i], 1e-12 * values[i]) << m.name;
        }
        EXPECT_TRUE(m.forwardAll(m.c, {}).empty());
        // fewer than two coefficients
        EXPECT_THROW(m.forward({1}, 1.0), std::out_of_range) << m.name;
        // Both directions read two coefficients, and a short list must throw, not read past its
        // end.
        EXPECT_THROW(m.inverse({}, 1.0), std::out_of_range) << m.name;
        EXPECT_THROW(m.forwardAll({1}, {1.0}), std::out_of_range) << m.name;
    }
}

TEST(Functions, DispatchByModelName) {
    using F = Functions;
    // With c = {2, 0.5} the linear inverse at 8 is (8 - 2) / 0.5 = 12, and the power inverse is (8
    // / 2)^(1 / 0.5) = 16. "exponential2" gives the same values as "exponential".
    struct Case {
        const char *method;
        double forward, inverse; // of c = {2, 0.5} at 3 and at 8
    };
    const Case cases[] = {
        {"linear", 2 + 0.5 * 3, (8 - 2) / 0.5},
        {"exponential", 2 * std::exp(1.5), std::log(4.0) / 0.5},
        {"exponential2", 2 * std::exp(1.5), std::log(4.0) / 0.5},
        {"logarithmic", 2 + 0.5 * std::log(3.0), std::exp((8 - 2) / 0.5)},
        {"power", 2 * std::sqrt(3.0), 16.0},
        // names are compared exactly; any other name is the power model
        {"Linear", 2 * std::sqrt(3.0), 16.0},
    };
    const Vec c{2, 0.5};
    for (const Case &k : cases) {
        EXPECT_NEAR(F::forwardByName(k.method, c, 3.0), k.forward, 1e-12 * k.forward) << k.method;
        // Wider than the forward tolerance: the logarithmic inverse is exp(12), about 162755, and
        // exp magnifies any error in its exponent.
        EXPECT_NEAR(F::inverseByName(k.method, c, 8.0), k.inverse, 1e-9 * k.inverse) << k.method;
        EXPECT_EQ(F::forwardByName(k.method, c, Vec{3.0, 3.0}),
                  (Vec{F::forwardByName(k.method, c, 3.0), F::forwardByName(k.method, c, 3.0)}))
            << k.method;
    }
    EXPECT_DOUBLE_EQ(F::forwardByName("polynomial", {1, -2, 3}, 2.0), 9.0);
    // A polynomial has no inverse here. The name is still recognised, so the answer is NaN and not
    // the power model's value.
    EXPECT_TRUE(std::isnan(F::inverseByName("polynomial", {1, 2}, 5.0)));
    EXPECT_THROW(F::inverseByName("linear", {1}, 5.0), std::out_of_range);
}

TEST(Functions, PolynomialSumsAscendingPowers) {
    // The coefficient at position k belongs to the k-th power. Unlike the two-coefficient models,
    // any length works: one coefficient is a constant and none sums to 0.
    EXPECT_DOUBLE_EQ(Functions::polynomial({1, -2, 3}, 2.0), 1 - 4 + 12);
    EXPECT_DOUBLE_EQ(Functions::polynomial({7}, 123.0), 7.0);
    EXPECT_DOUBLE_EQ(Functions::polynomial({}, 5.0), 0.0);
    // This is x + x^2, so 1, 2 and -1 give 2, 6 and 0.
    EXPECT_EQ(Functions::polynomial({0, 1, 1}, {1.0, 2.0, -1.0}), (Vec{2, 6, 0}));
}

TEST(Functions, InvalidArgumentsFollowFloatingPointRules) {
    // Bad arguments give NaN or infinity and no exception, so callers have to test the result. The
    // causes here are ln(-1), ln(0), ln(-5), a division by the slope 0 and a negative number to
    // the power 1/3.
    EXPECT_TRUE(std::isnan(Functions::logarithmic({1, 1}, -1.0)));
    EXPECT_TRUE(std::isinf(Functions::logarithmic({1, 1}, 0.0)));
    EXPECT_TRUE(std::isnan(Functions::exponential_inv({1, 1}, -5.0)));
    EXPECT_TRUE(std::isinf(Functions::linear_inv({1, 0}, 5.0)));
    EXPECT_TRUE(std::isnan(Functions::power_inv({1, 3}, -4.0)));
}

TEST(Functions, ConcurrentEvaluationIsConsistent) {
    const Vec c = {1, -2, 3};
    Vec line(2000);
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = i * 0.01;
    const Vec expected = Functions::polynomial(c, line);
    std::vector<std::thread> threads;
    // One slot per thread, all made before the threads start, so no two threads write to the same
    // vector and none is moved. Odd threads evaluate the polynomial, even ones a linear round
    // trip.
    std::vector<Vec> results(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < 20; ++r)
                results[t] = t % 2 ? Functions::polynomial(c, line)
                                   : Functions::linear_inv({1, 2}, Functions::linear({1, 2}, line));
        });
    for (auto &th : threads)
        th.join();
    // The same calculation on the same input must match to the last bit. The round trip below
    // divides and subtracts again, so it gets a small tolerance.
    EXPECT_EQ(results[1], expected);
    for (std::size_t i = 0; i < line.size(); ++i)
        EXPECT_NEAR(results[0][i], line[i], 1e-12);
}

TEST(MathVector, WrapsTheCallersArray) {
    Vec data = {1, 2, 3};
    // The vector works on data itself, not on a copy, so changes show on both sides and data has
    // to outlive v.
    MathVector v(data);
    v.set(1, 20);
    EXPECT_EQ(data[1], 20);
    data[2] = 30;
    EXPECT_EQ(v.at(2), 30);
    // mult() changes the wrapped array in place, whereas multiply(), tested below, returns a new
    // vector.
    v.mult(2.0);
    EXPECT_EQ(data, (Vec{2, 40, 60}));
    EXPECT_EQ(v.getArray(), data);
    EXPECT_THROW(v.at(3), std::out_of_range);
    // A negative index must be caught as well, not turned into a huge unsigned one.
    EXPECT_THROW(v.set(-1, 0), std::out_of_range);

    // Built from a size, the vector has no caller's array behind it and starts with zeros.
    MathVector zeros(4);
    EXPECT_EQ(zeros.size(), 4);
    EXPECT_EQ(zeros.getArray(), Vec(4, 0.0));
}

TEST(MathVector, ReductionsAndElementWiseOperations) {
    // The squares in a have exact roots. b is one element longer, and its 100 must not reach any
    // result of A.
    Vec a = {1, 4, 9, 16}, b = {2, 2, 3, 4, 100};
    MathVector A(a), B(b);
    EXPECT_EQ(A.sum(), 30);
    EXPECT_EQ(A.mean(), 7.5);
    EXPECT_EQ(A.min(), 1);
    EXPECT_EQ(A.max(), 16);
    EXPECT_EQ(A.sqrt().getArray(), (Vec{1, 2, 3, 4}));
    EXPECT_EQ(A.pow(0.5).getArray(), (Vec{1, 2, 3, 4}));
    EXPECT_NEAR(A.log().exp().at(2), 9, 1e-12);
    // with another vector: the result has this vector's length
    EXPECT_EQ(A.add(B).getArray(), (Vec{3, 6, 12, 20}));
    EXPECT_EQ(A.substract(B).getArray(), (Vec{-1, 2, 6, 12}));
    EXPECT_EQ(A.multiply(B).getArray(), (Vec{2, 8, 27, 64}));
    EXPECT_EQ(A.divide(B).getArray(), (Vec{0.5, 2, 3, 4}));
    // B has five elements and A four, so the last one would have no partner. The length of the
    // left side decides.
    EXPECT_THROW(B.add(A), std::out_of_range);
    // The same object stands on both sides, which must work like two equal vectors.
    EXPECT_EQ(A.multiply(A).getArray(), (Vec{1, 16, 81, 256}));
    // with a scalar
    EXPECT_EQ(A.add(1).getArray(), (Vec{2, 5, 10, 17}));
    EXPECT_EQ(A.substract(1).getArray(), (Vec{0, 3, 8, 15}));
    EXPECT_EQ(A.multiply(2).getArray(), (Vec{2, 8, 18, 32}));
    EXPECT_EQ(A.divide(2).getArray(), (Vec{0.5, 2, 4.5, 8}));
    // results are new vectors: the wrapped array is untouched
    EXPECT_EQ(a, (Vec{1, 4, 9, 16}));
    // in place with a vector of another size fails
    EXPECT_THROW(A.mult(B), std::out_of_range);
    Vec c = {1, 2, 3, 4};
    // Only c is wrapped for the call, and the product goes to a: 4 * 2 = 8, 9 * 3 = 27, 16 * 4 =
    // 64. These values also show that the refused mult() above had changed nothing.
    A.mult(MathVector(c));
    EXPECT_EQ(a, (Vec{1, 8, 27, 64}));
    // empty vectors
    MathVector E(0);
    EXPECT_EQ(E.sum(), 0);
    // The mean of nothing is 0 / 0, thus NaN. min() and max() have no element to return and throw.
    EXPECT_TRUE(std::isnan(E.mean()));
    EXPECT_THROW(E.min(), std::out_of_range);
    EXPECT_THROW(E.max(), std::out_of_range);
}

TEST(MathVector, OppositeOperationsOnTwoThreadsDoNotDeadlock) {
    Vec a(100, 1.0), b(100, 2.0);
    MathVector A(a), B(b);
    // One thread uses A and then B, the other B and then A. If each call held its own vector while
    // waiting for the other's, the two could block each other for good, and the joins below would
    // not return.
    std::thread t1([&] {
        for (int i = 0; i < 2000; ++i)
            A.add(B);
    });
    std::thread t2([&] {
        for (int i = 0; i < 2000; ++i)
            B.multiply(A);
    });
    t1.join();
    t2.join();
    // 100 * (1 + 2) = 300, so neither loop changed its operands.
    EXPECT_EQ(A.add(B).sum(), 300);
}
