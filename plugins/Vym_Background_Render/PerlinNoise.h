// Perlin's gradient noise: one set of tables shared by every noise generator of the library.
#pragma once

// Rebuilds the shared tables from the C runtime's rand().
void InitPerlinTables();

// Gradient noise at (x, y, z); 0 at every lattice point, smooth in between.
float PerlinNoise3(float x, float y, float z);
