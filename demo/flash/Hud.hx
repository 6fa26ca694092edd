import Sockets;
import flash.events.Event;
import flash.events.ProgressEvent;
import flash.media.Sound;
import flash.media.SoundChannel;
import flash.net.Socket;

// The chime the build writes (ChimeWav.hx), embedded as an event sound.
@:sound("chime.wav") class Chime extends Sound {}

// The game page's status panel; it chimes once as it starts, as the game does.
// Like the game's own content it asks the game window's command server how
// many are connected and, asked by the page, has it show a tip; it greets the game server,
// whose page tells it where it is (flashvars gameHost and gamePort).
class Hud {
    static inline var COMMAND_HOST = "127.0.0.1";
    static inline var COMMAND_PORT = 10803;
    static inline var PLAYER = "勇士";
    static inline var GREETING = "大家好";

    static var panel:Panel;
    // Held for the content's life: the command server counts the connection
    // as one of the game's, and the game server keeps the player.
    static var command:Socket;
    static var game:Socket;

    static function main() {
        panel = new Panel("hud", 320, 80, 0x2E8B57, 0xFFD700, "青龙 1服 · 在线", 2);
        panel.expose("hudStatus", function() return "ok " + panel.frames);
        panel.report("ready");
        talkToCommandServer();
        talkToGameServer();
        chime();
    }

    static function chime() {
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

    static function talkToCommandServer() {
        command = new Socket();
        var checked = false;
        function failed(text:String) {
            panel.setLine(0, "命令通道未连接");
            panel.report("socket-error command " + text);
        }
        Sockets.onError(command, failed);
        command.addEventListener(Event.CONNECT, function(_) {
            panel.report("command connect");
            Sockets.command(command, "check");
        });
        command.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            // Replies come in GBK, each whole in one write, with nothing after.
            var reply = command.readMultiByte(command.bytesAvailable, "gbk");
            if (checked) {
                panel.report("command-reply " + reply);
                return;
            }
            checked = true;
            panel.setLine(0, reply);
            panel.report("check " + reply);
            // The announcement's tip only when the page asks for it (flashvars
            // tip=1): a balloon on every start would sit over the tray.
            if (flash.Lib.current.loaderInfo.parameters.tip == "1") {
                Sockets.command(command, "showTip#公告#今晚八点新服开启#1");
                panel.report("tip");
            }
        });
        command.addEventListener(Event.CLOSE, function(_) panel.report("command close"));
        Sockets.connect(command, COMMAND_HOST, COMMAND_PORT, failed);
    }

    static function talkToGameServer() {
        var params:Dynamic = flash.Lib.current.loaderInfo.parameters;
        var host:String = params.gameHost;
        var port:Null<Int> = params.gamePort == null ? null : Std.parseInt(params.gamePort);
        if (host == null || host == "" || port == null) {
            panel.report("chat off");
            return;
        }
        game = new Socket();
        var lines = new LineReader();
        function failed(text:String) {
            panel.setLine(1, "游戏服务器未连接");
            panel.report("socket-error game " + text);
        }
        function say(line:String) {
            game.writeUTFBytes(line + "\n");
            game.flush();
        }
        Sockets.onError(game, failed);
        game.addEventListener(Event.CONNECT, function(_) {
            panel.report("game connect");
            say("HELLO " + PLAYER);
        });
        game.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
            for (line in lines.read(game)) {
                if (line == "WELCOME " + PLAYER) {
                    say("SAY " + GREETING);
                } else if (StringTools.startsWith(line, "CHAT ")) {
                    var chat = line.substr("CHAT ".length);
                    panel.setLine(1, chat);
                    panel.report("chat " + chat);
                } else {
                    panel.report("game-reply " + line);
                }
            }
        });
        game.addEventListener(Event.CLOSE, function(_) panel.report("game close"));
        Sockets.connect(game, host, port, failed);
    }
}
