// The engine's side of the element inspector: a page's "inspect" turns a
// gauge's element report on or off in its child (and in every child that
// gauge is given later, by restart or reload); the child's "elements"
// reports go to the pages with the gauge named.
#include "engine.h"

#include "request.h"

namespace gaugehost {

namespace json = boost::json;

void Engine::inspect(const Request& request) {
    const int index = int(request.integer("gauge", 0, std::int64_t(gauges_.size()) - 1));
    gauges_[index].inspected = request.flag("on");
    const Gauge& gauge = gauges_[index];
    if (gauge.child && (gauge.status == "running" || gauge.status == "starting")) sendInspect(index);
}

void Engine::sendInspect(int index) {
    gauges_[index].child->send(json::serialize(json::object{{"do", "inspect"}, {"on", gauges_[index].inspected}}));
}

// Only a report of the form the child makes, while the gauge is inspected:
// one that comes after the page turned it off is dropped.
void Engine::forwardElements(int index, json::object& message) {
    if (!gauges_[index].inspected) return;
    const json::value* elements = message.if_contains("elements");
    const json::value* owners = message.if_contains("owners");
    if (!elements || !elements->is_array() || !owners || !(owners->is_array() || owners->is_null())) return;
    message["gauge"] = index;
    output_.text(json::serialize(message));
}

}  // namespace gaugehost
