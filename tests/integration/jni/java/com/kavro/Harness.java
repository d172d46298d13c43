package com.kavro;

// What the activity does with the native library: load it, and report sign-in results, from its own
// thread or from a callback thread of the sign-in service.
public final class Harness {
    private Harness() {}

    public static void loadBridge(String path) {
        System.load(path);
    }

    public static void signIn(boolean success, String playerId) {
        NativeCppFunctions.onPlatformAuthenticateResponse(success, playerId);
    }

    public static void signInFromServiceThread(final boolean success, final String playerId)
            throws InterruptedException {
        Thread service = new Thread(() -> NativeCppFunctions.onPlatformAuthenticateResponse(success, playerId),
                "sign-in-service");
        service.start();
        service.join();
    }
}
