#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "run_schedule.h"

class TMovePlate;

/// What each tick of a run writes: one row per market, or one summary row.
enum class TTickRows { Markets, Summary };

/// Ticks a run set up on `plate` `ticks` times, making the changes in
/// `changes` before the ticks they name, and appends each tick's rows (after
/// `prefix`) to `rows`. After each tick `ticked` is called with the rows made
/// so far, which it may take; false from it stops the run, and so does
/// TickRows' answer. Every front end runs its runs through here.
bool TickRows(TMovePlate& plate, std::span<const TScheduledChange> changes, int ticks,
              TTickRows kind, std::string_view prefix, std::string& rows,
              const std::function<bool(std::string& rows)>& ticked);
