// Screen geometry in points: a point, a size, a rectangle, and a closed range of lengths. A
// rectangle's width and height are read as absolute values, so a rectangle given with a negative
// size is the same area as the one with that corner moved and the size made positive.
#pragma once

#include <cmath>

namespace corvane {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin{};
    Size size{};

    double width() const { return std::fabs(size.width); }
    double height() const { return std::fabs(size.height); }
    double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }

    // The same area with its origin at the smallest corner and a non-negative size.
    Rect standardized() const { return Rect{{minX(), minY()}, {width(), height()}}; }

    // Equal areas: rectangles are compared standardized.
    bool operator==(const Rect& other) const {
        const Rect a = standardized();
        const Rect b = other.standardized();
        return a.origin == b.origin && a.size == b.size;
    }
};

// The lengths from `lower` through `upper`.
struct LengthRange {
    double lower = 0;
    double upper = 0;
    bool operator==(const LengthRange&) const = default;
};

}  // namespace corvane
