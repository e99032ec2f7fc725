#pragma once

// The edges of the fixed-point range and a value a float gets wrong, each with what a column of
// two fraction digits keeps of it.
struct FixedEdge {
  const char* Text;
  const char* Num182;
};
inline constexpr FixedEdge kFixedEdges[] = {
    {"922337203685477.5807", "922337203685477.58"},
    {"-922337203685477.5807", "-922337203685477.58"},
    {"807194146024.68", "807194146024.68"},
    {"0.0001", "0"},
};
