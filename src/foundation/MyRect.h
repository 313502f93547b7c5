#pragma once
// Integer rectangles of texels (texture regions, undo areas) and points.
// Width = Right - Left, height = Bottom - Top; a rectangle is empty when either is <= 0.

#include <span>

namespace quillora {

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TMyRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;

    static TMyRect Empty() { return {}; }
    static TMyRect Create(TPoint Origin) { return {Origin.X, Origin.Y, Origin.X, Origin.Y}; }
    static TMyRect Create(TPoint Origin, int Width, int Height) { return {Origin.X, Origin.Y, Origin.X + Width, Origin.Y + Height}; }
    static TMyRect Create(int Left, int Top, int Right, int Bottom) { return {Left, Top, Right, Bottom}; }
    static TMyRect Create(TPoint P1, TPoint P2, bool Normalize);
    static TMyRect Create(const TMyRect& R, bool Normalize);
    static TMyRect CreateWH(int aLeft, int aTop, int aWidth, int aHeight) { return {aLeft, aTop, aLeft + aWidth, aTop + aHeight}; }

    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    int GetWidth() const { return Right - Left; }
    int GetHeight() const { return Bottom - Top; }
    void SetWidth(int W) { Right = Left + W; }
    void SetHeight(int H) { Bottom = Top + H; }
    int MaxDim() const { return GetWidth() > GetHeight() ? GetWidth() : GetHeight(); }
    void NormalizeRect();
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }

    // Left <= x < Right and Top <= y < Bottom.
    bool Contains(TPoint Pt) const { return Left <= Pt.X && Pt.X < Right && Top <= Pt.Y && Pt.Y < Bottom; }
    // Every texel of R lies inside: a rectangle contains itself and any rectangle sharing its edges.
    bool Contains(const TMyRect& R) const;
    // Touching edges intersect.
    bool IntersectsWith(const TMyRect& R) const;

    // The overlap; (0, 0, 0, 0) when there is none, a zero-width overlap remains.
    static TMyRect Intersect(const TMyRect& R1, const TMyRect& R2);
    void Intersect(const TMyRect& R) { *this = Intersect(*this, R); }
    // The bounding rectangle of both; an empty rectangle adds nothing.
    static TMyRect Union(const TMyRect& R1, const TMyRect& R2);
    void Union(const TMyRect& R) { *this = Union(*this, R); }
    static TMyRect Union(std::span<const TPoint> Points);

    void Inflate(int DX, int DY) { Left -= DX; Top -= DY; Right += DX; Bottom += DY; }
    TPoint CenterPoint() const { return {Left + GetWidth() / 2, Top + GetHeight() / 2}; }

    bool operator==(const TMyRect&) const = default;
    TMyRect operator*(const TMyRect& R) const { return Intersect(*this, R); }
    TMyRect operator+(const TMyRect& R) const { return Union(*this, R); }
};

// R with width and height raised to MinSize where smaller (left and top kept).
TMyRect EnsureMinRectSize(const TMyRect& R, int MinSize);
// Left, Top, Width, Height.
struct TXYWH { int X, Y, Width, Height; bool operator==(const TXYWH&) const = default; };
TXYWH RectToXYWH(const TMyRect& R);

} // namespace quillora
