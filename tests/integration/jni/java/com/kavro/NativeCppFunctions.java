package com.kavro;

// Entries into the game's native library.
public final class NativeCppFunctions {
    private NativeCppFunctions() {}

    public static native void onPlatformAuthenticateResponse(boolean success, String playerId);
}
