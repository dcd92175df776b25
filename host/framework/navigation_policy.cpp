/*
 * Decides each navigation request of the web view: only the page's first load, fragment moves
 * within the loaded page and srcdoc frames go on, and every other request, a new window included,
 * is ignored.
 */
#include "framework/navigation_policy.hpp"

namespace quillmere::framework {

bool NavigationPolicy::allows(std::string_view target) {
  // The flag lets the first load pass once, so a later request for the same URI, such as a reload,
  // is refused; before that load even page_uri_ + "#top" is refused.
  const bool first_load = !page_requested_ && target == page_uri_;
  // A fragment of the page scrolls within it and loads nothing.
  const bool in_page = page_requested_ && target.starts_with(page_uri_ + "#");
  if (first_load) page_requested_ = true;
  return first_load || in_page || target == "about:srcdoc";
}

void NavigationPolicy::watch(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  NavigationPolicy* self) -> gboolean {
                     // FALSE leaves response decisions to WebKit's default handling.
                     if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     auto* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     // A new-window request arrives with its own decision type and is ignored
                     // whatever its URI.
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->allows(uri ? uri : ""))
                       webkit_policy_decision_use(decision);
                     else
                       webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   this);
}

}  // namespace quillmere::framework
