#pragma once
// The withdrawal pass of the worker run: in the afternoon (13-23 h) today's withdrawals,
// early in the morning (5-8 h) yesterday's, once per hour (every cycle in hour 21), are
// compared with the back office; one that never arrived is marked unread at the point of
// sale (its withdrawal row and its receipt of that date), its sequence row goes, and the
// withdrawal transfer runs (PR_ProcessaSangria). Errors are rolled back and recorded.

#include <functional>

namespace dravo {

class Contexto;

void reprocessaSangrias(Contexto& s, const std::function<void()>& PR_ProcessaSangria);

}  // namespace dravo
