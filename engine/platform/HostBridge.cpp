/*
 * Stands in for a host application by storing each call and, while logging is on, writing it as
 * one warning line. String calls are answered from a table that setStringReply() fills. One mutex
 * guards the calls, the replies and the logging switch: the public methods take it, and record()
 * relies on its caller holding it.
 */
#include "engine/platform/HostBridge.h"

#include <cstdio>

#include "engine/core/Log.h"

namespace engine {

void DesktopHostBridge::record(const std::string& className, const std::string& method, const std::string& signature,
                               const std::vector<std::string>& args) {
    // Stored before the logging check, so switching logging off silences the log but calls() still
    // sees everything.
    calls_.push_back(Call{className, method, signature, args});
    if (!logging_) return;
    std::string line = "host: " + className + "." + method + signature;
    // Arguments x and y are appended as "x", "y" in quotes, with a comma before all but the first.
    for (size_t i = 0; i < args.size(); ++i) line += (i ? ", \"" : " \"") + args[i] + "\"";
    Log::warning("%s (no host on this platform)", line.c_str());
}

void DesktopHostBridge::callStaticVoidMethod(const std::string& className, const std::string& method,
                                             const std::string& signature, const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(mutex_);
    record(className, method, signature, args);
}

std::string DesktopHostBridge::callStaticStringMethod(const std::string& className, const std::string& method,
                                                      const std::string& signature,
                                                      const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(mutex_);
    record(className, method, signature, args);
    // The signature is not part of the key, so overloads of one method share a reply.
    std::string key = className + "." + method;
    for (const auto& r : replies_) {
        if (r.first == key) return r.second;
    }
    return "";
}

void DesktopHostBridge::setStringReply(const std::string& className, const std::string& method,
                                       const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string key = className + "." + method;
    // An existing reply is overwritten in place, which keeps one entry per key.
    for (auto& r : replies_) {
        if (r.first == key) {
            r.second = reply;
            return;
        }
    }
    replies_.emplace_back(key, reply);
}

std::vector<DesktopHostBridge::Call> DesktopHostBridge::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void DesktopHostBridge::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replies go together with the calls; the logging switch stays as it was.
    calls_.clear();
    replies_.clear();
}

void DesktopHostBridge::setLogging(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    logging_ = on;
}

}  // namespace engine
