#pragma once

/// What a cell pays for the way to a market `distance` pixels away (the
/// rounded distance) at `rate` per pixel.
inline double TravelCost(int distance, double rate) { return static_cast<double>(distance) * rate; }

/// What a cell pays in all at a market asking `price`, the way there included.
inline double CellCost(double price, double travel) { return price + travel; }
