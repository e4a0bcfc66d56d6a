#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

/// Something that happens (a tick, a setup, a timer started or stopped),
/// which several listeners can join. Each joins with a subscription and
/// leaves when its subscription goes, so nobody saves, chains or restores
/// another's handler. Listeners are called in the order they joined; one may
/// leave, or another join, while the event is being told.
template <typename... Args>
class TEvent {
  struct TListener {
    std::size_t Id;
    // Shared, so that a listener being told stays whole while others join
    // (and the list grows) or it leaves.
    std::shared_ptr<const std::function<void(Args...)>> Call;
  };
  struct TState {
    std::vector<TListener> Listeners;
    std::size_t NextId = 0;
    int Telling = 0;    // depth of calls under way
    bool Left = false;  // a listener left while the event was told
  };

 public:
  /// Holds a listener's place; the listener leaves when it is destroyed.
  class TSubscription {
   public:
    TSubscription() = default;
    TSubscription(TSubscription&& other) noexcept : State(std::move(other.State)), Id(other.Id) {}
    TSubscription& operator=(TSubscription&& other) noexcept {
      if (this != &other) {
        Leave();
        State = std::move(other.State);
        Id = other.Id;
      }
      return *this;
    }
    TSubscription(const TSubscription&) = delete;
    TSubscription& operator=(const TSubscription&) = delete;
    ~TSubscription() { Leave(); }

    /// Leaves the event now.
    void Leave() {
      const std::shared_ptr<TState> state = State.lock();
      State.reset();
      if (!state) return;
      for (TListener& listener : state->Listeners) {
        if (listener.Id != Id) continue;
        listener.Call = nullptr;
        state->Left = true;
      }
      if (state->Telling == 0) Sweep(*state);
    }

   private:
    friend class TEvent;
    TSubscription(const std::shared_ptr<TState>& state, std::size_t id) : State(state), Id(id) {}
    std::weak_ptr<TState> State;
    std::size_t Id = 0;
  };

  /// Joins `listener` to the event until the subscription goes.
  [[nodiscard]] TSubscription Join(std::function<void(Args...)> listener) {
    const std::size_t id = State->NextId++;
    State->Listeners.push_back(
        {id, std::make_shared<const std::function<void(Args...)>>(std::move(listener))});
    return TSubscription(State, id);
  }

  /// Tells every listener, in the order they joined.
  void operator()(Args... args) const {
    const std::shared_ptr<TState> state = State;  // outlives a listener that ends the event
    ++state->Telling;
    // By index: a listener that joins now is told from the next time on.
    const std::size_t count = state->Listeners.size();
    for (std::size_t i = 0; i < count && i < state->Listeners.size(); ++i) {
      if (const auto call = state->Listeners[i].Call) (*call)(args...);
    }
    if (--state->Telling == 0 && state->Left) Sweep(*state);
  }

  /// True when some listener has joined.
  bool Heard() const {
    for (const TListener& listener : State->Listeners)
      if (listener.Call) return true;
    return false;
  }

 private:
  static void Sweep(TState& state) {
    std::erase_if(state.Listeners, [](const TListener& listener) { return !listener.Call; });
    state.Left = false;
  }

  std::shared_ptr<TState> State = std::make_shared<TState>();
};

}  // namespace platform
