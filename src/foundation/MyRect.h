#pragma once
// Integer rectangles of texels (texture regions, undo areas) and points.
// Width = Right - Left, height = Bottom - Top; a rectangle is empty when either is <= 0.

#include <span>
#include <vector>

namespace quillora {

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TMyRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    static TMyRect Empty() { return {}; }
    static TMyRect Create(TPoint origin) { return {origin.X, origin.Y, origin.X, origin.Y}; }
    static TMyRect Create(TPoint origin, int width, int height) { return {origin.X, origin.Y, origin.X + width, origin.Y + height}; }
    static TMyRect Create(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
    static TMyRect Create(TPoint p1, TPoint p2, bool normalize);
    static TMyRect Create(const TMyRect& r, bool normalize);
    static TMyRect CreateWH(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    int GetWidth() const { return Right - Left; }
    int GetHeight() const { return Bottom - Top; }
    void SetWidth(int w) { Right = Left + w; }
    void SetHeight(int h) { Bottom = Top + h; }
    int MaxDim() const { return GetWidth() > GetHeight() ? GetWidth() : GetHeight(); }
    void NormalizeRect();
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }

    // Left <= x < Right and Top <= y < Bottom.
    bool Contains(TPoint pt) const { return Left <= pt.X && pt.X < Right && Top <= pt.Y && pt.Y < Bottom; }
    // Every texel of r lies inside: a rectangle contains itself and any rectangle sharing its edges.
    bool Contains(const TMyRect& r) const;
    // Touching edges intersect.
    bool IntersectsWith(const TMyRect& r) const;

    // The overlap; (0, 0, 0, 0) when there is none, a zero-width overlap remains.
    static TMyRect Intersect(const TMyRect& r1, const TMyRect& r2);
    void Intersect(const TMyRect& r) { *this = Intersect(*this, r); }
    // The bounding rectangle of both; an empty rectangle adds nothing.
    static TMyRect Union(const TMyRect& r1, const TMyRect& r2);
    void Union(const TMyRect& r) { *this = Union(*this, r); }
    static TMyRect Union(std::span<const TPoint> points);

    void Inflate(int dx, int dy) { Left -= dx; Top -= dy; Right += dx; Bottom += dy; }
    TPoint CenterPoint() const { return {Left + GetWidth() / 2, Top + GetHeight() / 2}; }

    bool operator==(const TMyRect&) const = default;
    TMyRect operator*(const TMyRect& r) const { return Intersect(*this, r); }
    TMyRect operator+(const TMyRect& r) const { return Union(*this, r); }
};

// r with width and height raised to minSize where smaller (left and top kept).
TMyRect EnsureMinRectSize(const TMyRect& r, int minSize);
// The part of r outside every rectangle of cuts, as rectangles that do not overlap: none where
// the cuts cover r, r itself where they miss it.
std::vector<TMyRect> RectMinus(const TMyRect& r, std::span<const TMyRect> cuts);
// Where the rectangles of a and those of b overlap, each set without overlaps of its own: the
// overlaps (which do not overlap either), those one above the other with the same sides joined.
std::vector<TMyRect> RectsIntersect(std::span<const TMyRect> a, std::span<const TMyRect> b);
// Left, Top, Width, Height.
struct TXYWH { int X, Y, Width, Height; bool operator==(const TXYWH&) const = default; };
TXYWH RectToXYWH(const TMyRect& r);

} // namespace quillora
