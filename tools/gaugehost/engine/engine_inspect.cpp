// The engine's side of the element inspector: a page's "inspect" turns a
// gauge's element reports on or off in its child (and in every child that
// gauge is given later, by restart or reload); the child's "elements"
// reports go to the pages with the gauge named.
#include "engine.h"
#include "request.h"

namespace gaugehost {

using protocol::ChildRequest;

void Engine::inspect(const Request& request) {
    const int index = gaugeIndex(request);
    if (request.flag("on"))
        inspected_.insert(index);
    else
        inspected_.erase(index);
    if (runs_[index].live()) sendInspect(index);
}

void Engine::sendInspect(int index) {
    runs_[index].send(protocol::message(ChildRequest::inspect, {{"on", inspected_.count(index) > 0}}));
}

// A report that comes after the page turned the gauge's off is dropped.
void Engine::forwardElements(int index, boost::json::object report) {
    if (!inspected_.count(index)) return;
    report["gauge"] = index;
    output_.text(boost::json::serialize(report));
}

}  // namespace gaugehost
