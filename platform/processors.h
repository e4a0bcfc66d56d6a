#pragma once

namespace platform {

/// The processors this process may run on: those of its affinity (taskset, a
/// Slurm allocation, a pool of processes), else the machine's; at least 1.
unsigned UsableProcessors();

}  // namespace platform
