#pragma once
// A reduced fraction, used for aspect ratios.

namespace Dovra {

class Fraction {
public:
    int numerator = 1;
    int denominator = 1;

    Fraction() = default;
    Fraction(int a, int b) { SetReduced(a, b); }

    // Divides both by their greatest common divisor (Euclid with C remainders). b = 0 with a != 0
    // gives 1/0; both 0 leaves the fraction unchanged.
    void SetReduced(int a, int b) {
        int c = b;
        int d = a;
        while (c != 0) {
            int r = c == -1 ? 0 : d % c; // INT_MIN % -1 traps
            d = c;
            c = r;
        }
        if (d == 0) {
            return;
        }
        // Widened so that INT_MIN / -1 wraps to INT_MIN (32-bit arithmetic) instead of trapping.
        numerator = static_cast<int>(static_cast<long long>(a) / d);
        denominator = static_cast<int>(static_cast<long long>(b) / d);
    }
};

} // namespace Dovra
