import flash.events.Event;
import flash.media.Sound;
import flash.media.SoundChannel;

// The chime the build writes (ChimeWav.hx), embedded as an event sound.
@:sound("chime.wav") class Chime extends Sound {}

// The game page's status panel; it chimes once as it starts, as the game does.
class Hud {
    static function main() {
        var panel = new Panel("hud", 320, 80, 0x2E8B57, 0xFFD700, "青龙 1服 · 在线");
        panel.expose("hudStatus", function() return "ok " + panel.frames);
        panel.report("ready");

        // Told once the sound is heard to move, not when it is asked for: a
        // player that keeps sound off returns a channel all the same.
        var channel:SoundChannel = new Chime().play();
        if (channel == null) return;
        function watch(_:Event) {
            if (channel.position > 0) {
                flash.Lib.current.removeEventListener(Event.ENTER_FRAME, watch);
                panel.report("sound");
            }
        }
        flash.Lib.current.addEventListener(Event.ENTER_FRAME, watch);
    }
}
