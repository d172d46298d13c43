#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Static method calls into the host application (on Android, Java classes
// through JNI). Must be callable from any thread.
class HostBridge {
public:
    virtual ~HostBridge() = default;
    // className uses slashes ("com/example/Helper"); signature is the JNI one ("(Ljava/lang/String;)V").
    virtual void callStaticVoidMethod(const std::string& className, const std::string& method,
                                      const std::string& signature, const std::vector<std::string>& args) = 0;
    // "" when the method cannot be reached.
    virtual std::string callStaticStringMethod(const std::string& className, const std::string& method,
                                               const std::string& signature, const std::vector<std::string>& args) = 0;
};

// No host: each call is one log line; string calls return "" unless a reply
// was set. Keeps the calls so tests can see what the game asked for.
class DesktopHostBridge : public HostBridge {
public:
    struct Call {
        std::string className, method, signature;
        std::vector<std::string> args;
    };

    void callStaticVoidMethod(const std::string& className, const std::string& method, const std::string& signature,
                              const std::vector<std::string>& args) override;
    std::string callStaticStringMethod(const std::string& className, const std::string& method,
                                       const std::string& signature, const std::vector<std::string>& args) override;

    void setStringReply(const std::string& className, const std::string& method, const std::string& reply);
    std::vector<Call> calls() const;
    void clear();
    void setLogging(bool on);

private:
    void record(const std::string& className, const std::string& method, const std::string& signature,
                const std::vector<std::string>& args);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::vector<std::pair<std::string, std::string>> replies_;  // "class.method" -> reply
    bool logging_ = true;
};

}  // namespace engine
