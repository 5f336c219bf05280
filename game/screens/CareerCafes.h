#pragma once
// The three cafés of the career and the days each holds: café 1 has days 1 to 15, café 2 days 16
// to 35, café 3 days 36 to 59. A day's number within its café is the career day minus the café's
// offset.

namespace career {

constexpr int LAST_DAY = 59;
constexpr int CAFES = 3;
// The most days a café holds (the day buttons of a page).
constexpr int MAX_CAFE_DAYS = 24;

struct CafeSpan {
    int cafe = 1;
    int offset = 0; // career day = offset + day within the café
    int days = 15;
};

// Café 1, 2 or 3 (anything else is taken as the nearest of them).
constexpr CafeSpan Cafe(int cafe) {
    if (cafe <= 1) {
        return CafeSpan{1, 0, 15};
    }
    if (cafe == 2) {
        return CafeSpan{2, 15, 20};
    }
    return CafeSpan{3, 35, 24};
}

// The café a career day belongs to: up to 15 café 1, 16 to 35 café 2, every later day café 3.
constexpr CafeSpan CafeOfDay(int day) { return Cafe(day <= 15 ? 1 : day <= 35 ? 2 : 3); }

constexpr int FirstDayOf(int cafe) { return Cafe(cafe).offset + 1; }

} // namespace career
