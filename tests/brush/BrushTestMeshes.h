#pragma once
// Synthetic tubes and point sets for the footprint and link tests.

#include <cmath>
#include <random>
#include <vector>

#include "brush/BrushMesh.h"
#include "brush/Footprint.h"

namespace quillora::testmeshes {

// A horizontal cylinder along x from x0 to x1 (rows rows), axis at height axisY, emitted as one
// triangle strip the way the tuft surface emits its tube: per band a[0], then b[i], a[i+1] for
// every slice, then b[0], so an even vertex and its successor are one slice on neighbouring rows.
inline void FillCylinder(TMeshObject& mesh, float x0, float x1, int rows, float radius, float axisY, int slices,
                         float tilt = 0)
{
    mesh.Clear();
    std::vector<float> cosCache(std::size_t(slices) + 1), sinCache(std::size_t(slices) + 1);
    for (int i = 0; i <= slices; ++i) {
        const double a = 2 * 3.14159265358979323846 * (i % slices) / slices;
        cosCache[std::size_t(i)] = float(std::cos(a));
        sinCache[std::size_t(i)] = float(std::sin(a));
    }
    auto emit = [&](int row, int slice) {
        const float x = x0 + (x1 - x0) * float(row) / float(rows - 1);
        const float c = cosCache[std::size_t(slice)], s = sinCache[std::size_t(slice)];
        // slice 0 points down, so the footprint is centred on it
        mesh.Vertices.push_back({x, axisY + tilt * x - radius * c, radius * s});
        mesh.Normals.push_back({0, -c, s});
        mesh.Colors.push_back({1, 1, 1, 1});
        mesh.TexCoords.push_back({float(row) / float(rows - 1), float(slice) / float(slices), 0});
        mesh.Attribs.push_back({0.1f, 0, 0, 0});
    };
    for (int band = 0; band + 1 < rows; ++band) {
        emit(band, 0);
        for (int i = 0; i < slices; ++i) {
            emit(band + 1, i);
            emit(band, i + 1);
        }
        emit(band + 1, 0);
    }
}

// n points on the ellipse with half-axes (ax, az) round (cx, cz), as the pen sensor supplies them.
inline TEllipseNodes Ellipse(float cx, float cz, float ax, float az, int n)
{
    TEllipseNodes e;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        e.Positions.push_back({cx + ax * float(std::cos(a)), -0.01f, cz + az * float(std::sin(a))});
        e.Colors.push_back({0, 0, 0, 1});
        e.Normals.push_back({0, -1, 0});
        e.TexCoords.push_back({0.5f, float(i) / float(n), 0});
    }
    return e;
}

inline TMotionVector3f Motion(float x, float z)
{
    TMotionVector3f m;
    m.Update({x, 0, z});
    return m;
}

} // namespace quillora::testmeshes
