// The server list's announcement panel.
class Announcement {
    static inline var TEXT = "公告：今晚八点新服开启";

    static function main() {
        var panel = new Panel("announcement", 360, 64, 0x1E6FD9, 0xF2C12E, TEXT);
        panel.expose("announcementText", function() return TEXT);
        panel.report("ready");
    }
}
