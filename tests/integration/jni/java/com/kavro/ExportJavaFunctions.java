package com.kavro;

// The host side of the game's calls, as the activity provides it; here every call is only recorded.
public final class ExportJavaFunctions {
    private static final StringBuilder calls = new StringBuilder();
    private static String lang = "";

    private ExportJavaFunctions() {}

    public static synchronized void rate() {
        calls.append("rate;");
    }

    public static synchronized void share(String text) {
        if ("throw".equals(text)) {
            throw new IllegalStateException("share refused");
        }
        calls.append("share:").append(text).append(';');
    }

    public static synchronized void showAdsInterst() {
        calls.append("showAdsInterst;");
    }

    public static synchronized String getLang() {
        calls.append("getLang@").append(Thread.currentThread().getName()).append(';');
        return lang;
    }

    // Harness controls.
    public static synchronized void setLang(String value) {
        lang = value;
    }

    public static synchronized String takeCalls() {
        String out = calls.toString();
        calls.setLength(0);
        return out;
    }
}
