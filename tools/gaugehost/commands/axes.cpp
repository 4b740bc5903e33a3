#include "axes.h"

#include <cstdio>
#include <set>

#include "core/base/user_text.h"

namespace gaugehost {

using namespace panel;

void warnUnread(GaugeSession& session, const std::vector<u32>& tokens, const std::vector<VariableInfo>& known) {
    session.evaluate();
    std::set<u32> read;
    for (const ElementAxis& axis : axesOf(session.tree())) read.insert(axis.binding->token);
    for (const ServiceCall& call : session.services().calls) {
        const auto* binding = reinterpret_cast<const VariableBinding*>(call.args.empty() ? 0 : call.args[0]);
        if (call.slot == RefreshVariable && session.module().inImage(binding, sizeof *binding))
            read.insert(binding->token);
    }
    std::set<u32> warned;
    std::vector<std::string> unread;
    for (u32 token : tokens)
        if (!read.count(token) && warned.insert(token).second) {
            const auto info = variableInfo(token, known);
            unread.push_back(std::to_string(token) + (info ? " (" + escapedText(info->name, quotedTextBudget, true) + ")" : ""));
        }
    if (!unread.empty())
        std::fprintf(stderr, "gaugehost: no element of %s reads variable%s %s\n",
                     userPath(session.module().path()).c_str(), unread.size() == 1 ? "" : "s",
                     someOf(unread).c_str());
}

std::vector<u32> settingTokens(const Arguments& arguments) {
    std::vector<u32> tokens;
    for (const std::string& setting : arguments.values("--set")) tokens.push_back(parseSetting(setting).first);
    return tokens;
}

}  // namespace gaugehost
