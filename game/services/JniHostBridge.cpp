/*
 * Carries calls from C++ to static Java methods, for signatures with nothing but String parameters
 * and a void or String result. Each call fills a Call in begin(), runs the Java method and hands
 * the Call to end(), which releases whatever begin() got, even when it stopped half way. A Java
 * exception is cleared, so the caller sees a call without effect or an empty string. JNI_OnLoad()
 * installs the bridge when the library is loaded; the other way round, the sign-in callback passes
 * its result to the main thread.
 */
#include "game/services/JniHostBridge.h"

#if BRONTEL_HAVE_JNI

#include <cstdio>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "game/model/GameModel.h"
#include "game/services/AndroidHelper.h"

namespace kavro {

namespace {

constexpr const char* STRING_PARAM = "Ljava/lang/String;";

// Number of String parameters of a JNI signature, or -1 when it takes anything else.
int stringParams(const std::string& signature) {
    if (signature.empty() || signature[0] != '(') return -1;
    size_t close = signature.find(')');
    if (close == std::string::npos) return -1;
    // For "(Ljava/lang/String;)V" this is the 18 characters between the brackets, one parameter;
    // "()V" gives 0, and "(I)V" leaves one character and is refused. The loop below is still
    // needed, since 18 int parameters have a fitting length too.
    std::string params = signature.substr(1, close - 1);
    const std::string one = STRING_PARAM;
    if (params.size() % one.size() != 0) return -1;
    for (size_t i = 0; i < params.size(); i += one.size())
        if (params.compare(i, one.size(), one) != 0) return -1;
    return static_cast<int>(params.size() / one.size());
}

// Few JNI functions may be called while an exception is pending, so this has to run right after
// the Java call and before its result is used.
bool clearException(JNIEnv* env, const std::string& what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    engine::Log::error("host call %s raised a Java exception", what.c_str());
    return true;
}

}  // namespace

// What one call holds. The null defaults tell end() how far begin() came, and attached is set only
// when this call attached the thread, so a thread that was attached before stays so. cls and the
// args are local references, owned by the call until end().
struct JniHostBridge::Call {
    JNIEnv* env = nullptr;
    bool attached = false;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    std::vector<jvalue> args;
    std::string what;
};

JniHostBridge::JniHostBridge(JavaVM* vm, JNIEnv* env, const std::vector<std::string>& preload) : vm_(vm) {
    if (!env) return;
    for (const std::string& name : preload) {
        // Looked up early because FindClass on a thread attached from native code searches the
        // system class loader, which may not know the application's classes.
        jclass local = env->FindClass(name.c_str());
        if (!local) {
            env->ExceptionClear();
            continue;
        }
        // A local reference ends with the native call that made it; only a global one can be kept
        // for other threads.
        classes_.emplace_back(name, static_cast<jclass>(env->NewGlobalRef(local)));
        env->DeleteLocalRef(local);
    }
}

JniHostBridge::~JniHostBridge() {
    if (classes_.empty()) return;
    JNIEnv* env = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return;
    for (auto& entry : classes_) env->DeleteGlobalRef(entry.second);
}

bool JniHostBridge::begin(Call& call, const std::string& className, const std::string& method,
                          const std::string& signature, const std::vector<std::string>& args, bool returnsString) {
    call.what = className + "." + method + signature;
    int params = stringParams(signature);
    std::string result = signature.substr(signature.find(')') == std::string::npos ? 0 : signature.find(')') + 1);
    // The count must match exactly: the Java call takes a bare array without a length and reads as
    // many values as the signature names.
    if (params < 0 || static_cast<size_t>(params) != args.size() || result != (returnsString ? STRING_PARAM : "V")) {
        engine::Log::error("host call %s with %zu arguments is not supported", call.what.c_str(), args.size());
        return false;
    }
    jint got = vm_->GetEnv(reinterpret_cast<void**>(&call.env), JNI_VERSION_1_6);
    if (got == JNI_EDETACHED) {
        if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&call.env), nullptr) != JNI_OK) return false;
        call.attached = true;
    } else if (got != JNI_OK) {
        return false;
    }
    JNIEnv* env = call.env;
    call.cls = env->FindClass(className.c_str());
    if (!call.cls) {
        env->ExceptionClear();
        // The cached class is handed out as a new local reference, so end() can delete it like one
        // from FindClass and the global one stays valid.
        for (auto& entry : classes_)
            if (entry.first == className) call.cls = static_cast<jclass>(env->NewLocalRef(entry.second));
    }
    if (!call.cls) return false;
    call.method = env->GetStaticMethodID(call.cls, method.c_str(), signature.c_str());
    if (!call.method) {
        // A failed lookup leaves an exception pending, which would disturb the next JNI call on
        // this thread.
        env->ExceptionClear();
        return false;
    }
    for (const std::string& text : args) {
        jvalue v;
        v.l = env->NewStringUTF(text.c_str());
        if (!v.l) {
            clearException(env, call.what);
            return false;
        }
        // Added only after the null check, so end() finds nothing but real references, also when a
        // later string fails.
        call.args.push_back(v);
    }
    return true;
}

void JniHostBridge::end(Call& call) {
    if (call.env) {
        // References go before the thread is detached, as env is no longer valid after that. On a
        // thread that stays attached they would otherwise pile up until it returns to Java.
        for (jvalue& v : call.args) call.env->DeleteLocalRef(v.l);
        if (call.cls) call.env->DeleteLocalRef(call.cls);
    }
    if (call.attached) vm_->DetachCurrentThread();
}

void JniHostBridge::callStaticVoidMethod(const std::string& className, const std::string& method,
                                         const std::string& signature, const std::vector<std::string>& args) {
    Call call;
    if (begin(call, className, method, signature, args, false)) {
        call.env->CallStaticVoidMethodA(call.cls, call.method, call.args.data());
        clearException(call.env, call.what);
    }
    end(call);
}

std::string JniHostBridge::callStaticStringMethod(const std::string& className, const std::string& method,
                                                  const std::string& signature, const std::vector<std::string>& args) {
    Call call;
    std::string out;
    if (begin(call, className, method, signature, args, true)) {
        JNIEnv* env = call.env;
        auto text = static_cast<jstring>(env->CallStaticObjectMethodA(call.cls, call.method, call.args.data()));
        // The exception check comes first because the result means nothing after a throw. A null
        // string from Java gives "".
        if (!clearException(env, call.what) && text) {
            const char* chars = env->GetStringUTFChars(text, nullptr);
            if (chars) {
                out = chars;
                env->ReleaseStringUTFChars(text, chars);
            }
        }
        if (text) env->DeleteLocalRef(text);
    }
    end(call);
    return out;
}

bool JniHostBridge::registerNatives(JNIEnv* env) {
    jclass cls = env->FindClass("com/kavro/NativeCppFunctions");
    if (!cls) {
        env->ExceptionClear();
        return false;
    }
    // Binds by pointer, so the JVM need not find the function by its exported name. The signature
    // (boolean and String, no result) must match the C function's parameters after env and class,
    // and the count passed below must match this table.
    JNINativeMethod methods[] = {
        {const_cast<char*>("onPlatformAuthenticateResponse"), const_cast<char*>("(ZLjava/lang/String;)V"),
         reinterpret_cast<void*>(&Java_com_kavro_NativeCppFunctions_onPlatformAuthenticateResponse)},
    };
    bool ok = env->RegisterNatives(cls, methods, 1) == JNI_OK;
    if (!ok) env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return ok;
}

}  // namespace kavro

// The sign-in result may arrive on any host thread; the model and the scenes are main-thread only.
extern "C" JNIEXPORT void JNICALL Java_com_kavro_NativeCppFunctions_onPlatformAuthenticateResponse(JNIEnv* env, jclass,
                                                                                                   jboolean success,
                                                                                                   jstring playerId) {
    // Copied out here because playerId is valid only until this function returns, while the lambda
    // runs later; it captures the copy by value.
    std::string id;
    if (playerId) {
        const char* chars = env->GetStringUTFChars(playerId, nullptr);
        if (chars) {
            id = chars;
            env->ReleaseStringUTFChars(playerId, chars);
        }
    }
    bool ok = success != JNI_FALSE;
    engine::Director::getInstance()->runOnMainThread(
        [ok, id] { kavro::GameModel::getInstance()->onPlatformAuthenticateResponse(ok, id, ""); });
}

// A host that loads the game as a library gets the JNI bridge installed at once.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    // During loading, FindClass uses the class loader of the code that loads the library, so this
    // is the moment to fill the bridge's class cache. Returning JNI_ERR makes the load fail.
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    // Never destroyed: the JVM may be gone by the time static destructors run.
    static auto* bridge = new kavro::JniHostBridge(vm, env, {kavro::AndroidHelper::HOST_CLASS});
    engine::Device::setHostBridge(bridge);
    return JNI_VERSION_1_6;
}

#endif  // BRONTEL_HAVE_JNI
