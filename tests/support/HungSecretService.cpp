// The never-answering Secret Service: GDBus on a private connection and a main loop of its own.
#include "support/HungSecretService.h"

#include <gio/gio.h>

#include <vector>

namespace moraine::test {

namespace {

// The methods a client of the service calls; each is held, none is answered.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
    <method name="CreateCollection"><arg type="a{sv}" direction="in"/><arg type="s" direction="in"/>
      <arg type="o" direction="out"/><arg type="o" direction="out"/></method>
    <method name="SearchItems"><arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
    <method name="Unlock"><arg type="ao" direction="in"/>
      <arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
    <method name="Lock"><arg type="ao" direction="in"/>
      <arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
    <method name="GetSecrets"><arg type="ao" direction="in"/><arg type="o" direction="in"/>
      <arg type="a{o(oayays)}" direction="out"/></method>
    <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SetAlias"><arg type="s" direction="in"/><arg type="o" direction="in"/></method>
  </interface>
</node>)";

} // namespace

// Shared between the test's thread and the loop's thread. The mutex guards calls, named, lost and
// held; the GLib pointers are set before the thread starts and released after it has been joined.
// The context must stay declared before the loop, which is created from it.
struct HungSecretService::Loop {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* info = nullptr;
    guint registration = 0;
    guint owner = 0;
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool named = false;
    bool lost = false;
    std::vector<GDBusMethodInvocation*> held;
};

// Each failure returns early with m_ready false and the reason in m_problem. What was not reached
// stays null or zero, which is how the destructor knows what there is to undo.
HungSecretService::HungSecretService()
    : m_loop(new Loop)
{
    Loop* loop = m_loop;
    GError* error = nullptr;
    // A connection of its own, rather than the shared one g_bus_get_sync hands out, keeps this
    // service apart from a client in the same process and lets the destructor close it.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address)
        loop->connection = g_dbus_connection_new_for_address_sync(address,
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    g_free(address);
    if (!loop->connection) {
        m_problem = error ? error->message : "no session bus";
        g_clear_error(&error);
        return;
    }
    // GDBus checks incoming calls against this description and refuses a method not listed in it
    // by itself, so such a call is neither held nor counted.
    loop->info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
            GDBusMethodInvocation* invocation, gpointer data) {
            // Runs on the loop's thread. The count changes under the lock, so a waiting
            // WaitForCalls cannot miss the wake-up.
            auto* l = static_cast<Loop*>(data);
            std::lock_guard lock(l->mutex);
            l->held.push_back(invocation); // ours now, and never answered
            ++l->calls;
            l->changed.notify_all();
        },
        nullptr, nullptr, {} };
    // Registered and named from the loop's own context, so the calls arrive on its thread.
    g_main_context_push_thread_default(loop->context);
    // The object is registered before the name is requested, so a client that sees the name finds
    // the methods already in place.
    loop->registration = g_dbus_connection_register_object(loop->connection, "/org/freedesktop/secrets",
        loop->info->interfaces[0], &vtable, loop, nullptr, &error);
    loop->owner = g_bus_own_name_on_connection(loop->connection, "org.freedesktop.secrets",
        G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer data) {
            auto* l = static_cast<Loop*>(data);
            std::lock_guard lock(l->mutex);
            l->named = true;
            l->changed.notify_all();
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
            // Also called when the name cannot be had in the first place, which ends the
            // constructor's wait at once instead of after its full limit.
            auto* l = static_cast<Loop*>(data);
            std::lock_guard lock(l->mutex);
            l->lost = true;
            l->changed.notify_all();
        },
        loop, nullptr);
    g_main_context_pop_thread_default(loop->context);
    if (!loop->registration) {
        m_problem = error ? error->message : "the service could not be registered";
        g_clear_error(&error);
        return;
    }
    // Captures the Loop pointer and not this; the destructor joins the thread before it deletes
    // the Loop. The name callbacks can run only once this loop does, which is why the wait comes
    // after it.
    m_thread = std::thread([loop] {
        g_main_context_push_thread_default(loop->context);
        g_main_loop_run(loop->loop);
        g_main_context_pop_thread_default(loop->context);
    });
    std::unique_lock lock(loop->mutex);
    // Thirty seconds is only an upper limit. When it passes with neither flag set, named is still
    // false and the service counts as not ready.
    loop->changed.wait_for(lock, std::chrono::seconds(30), [&] { return loop->named || loop->lost; });
    m_ready = loop->named;
    if (!m_ready)
        m_problem = "the service's name could not be taken";
}

// The thread is stopped first, so that no callback can touch the Loop while it is taken apart.
// After an early return in the constructor there is no thread to join.
HungSecretService::~HungSecretService()
{
    Loop* loop = m_loop;
    if (m_thread.joinable()) {
        g_main_loop_quit(loop->loop);
        m_thread.join();
    }
    if (loop->owner)
        g_bus_unown_name(loop->owner);
    if (loop->registration)
        g_dbus_connection_unregister_object(loop->connection, loop->registration);
    // Returning an error also gives up the invocation's reference, so this both frees the held
    // calls and releases clients still waiting. It has to happen while the connection is open.
    for (GDBusMethodInvocation* invocation : loop->held)
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "gone");
    if (loop->connection) {
        g_dbus_connection_close_sync(loop->connection, nullptr, nullptr);
        g_object_unref(loop->connection);
    }
    if (loop->info)
        g_dbus_node_info_unref(loop->info);
    g_main_loop_unref(loop->loop);
    g_main_context_unref(loop->context);
    delete loop;
}

// Counts from the start of the service, not from the last wait: after two calls a limit of 2 is
// met at once, and waiting for one more means asking for 3. A service that never became ready
// simply runs into the time limit.
bool HungSecretService::WaitForCalls(int count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_loop->mutex);
    return m_loop->changed.wait_for(lock, limit, [&] { return m_loop->calls >= count; });
}

} // namespace moraine::test
