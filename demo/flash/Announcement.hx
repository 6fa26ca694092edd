import flash.Lib;
import flash.display.Sprite;
import flash.events.Event;
import flash.events.MouseEvent;
import flash.external.ExternalInterface;
import flash.net.Socket;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;

// The server list's announcement panel. Its 进入 button enters the first
// server the way the lists of the day did: through the launcher's command
// server, which takes the browser to the game. The page can ask the same for
// any address through enterServer(address); the button's address comes from
// the page (flashvars enter).
class Announcement {
    static inline var TEXT = "公告：今晚八点新服开启";
    static inline var LAUNCHER_HOST = "127.0.0.1";
    static inline var LAUNCHER_PORT = 3581;
    // The launcher drops the first 18 characters of the address, which the
    // content always filled with this mark.
    static inline var JUMP = "jumpto#client://loadgame|";
    static inline var BUTTON_COLOUR = 0x8E44AD;

    static var panel:Panel;
    // Sockets on their way, held until done so none is collected half-way.
    static var entering:Array<Socket> = [];

    static function main() {
        panel = new Panel("announcement", 360, 64, 0x1E6FD9, 0xF2C12E, TEXT);
        panel.expose("announcementText", function() return TEXT);
        if (ExternalInterface.available) ExternalInterface.addCallback("enterServer", enter);
        var address:String = Lib.current.loaderInfo.parameters.enter;
        drawButton(function() enter(address));
        panel.report("ready");
    }

    // A flat button right of the text, clear of where the text runs.
    static function drawButton(pressed:Void->Void) {
        var button = new Sprite();
        button.graphics.beginFill(BUTTON_COLOUR);
        button.graphics.drawRect(0, 0, 68, 32);
        button.graphics.endFill();
        button.x = 282;
        button.y = 8;
        button.buttonMode = true;
        button.mouseChildren = false;
        var label = new TextField();
        label.embedFonts = false;
        label.selectable = false;
        label.autoSize = TextFieldAutoSize.LEFT;
        label.defaultTextFormat = new TextFormat("_sans", 16, 0xFFFFFF, true);
        label.text = "进入";
        label.x = (68 - label.width) / 2;
        label.y = (32 - label.height) / 2;
        button.addChild(label);
        button.addEventListener(MouseEvent.CLICK, function(_) pressed());
        Lib.current.addChild(button);
    }

    // Tells the launcher to go to `address`; false when there is none.
    static function enter(address:String):Bool {
        if (address == null || address == "") {
            panel.report("enter none");
            return false;
        }
        panel.report("enter " + address);
        var socket = new Socket();
        entering.push(socket);
        function done() entering.remove(socket);
        Sockets.onError(socket, function(text) {
            done();
            panel.report("socket error " + text);
        });
        socket.addEventListener(Event.CONNECT, function(_) {
            panel.report("socket connect");
            Sockets.command(socket, JUMP + address);
            socket.close();
            done();
            panel.report("socket sent");
        });
        Sockets.connect(socket, LAUNCHER_HOST, LAUNCHER_PORT, function(text) {
            done();
            panel.report("socket error " + text);
        });
        return true;
    }
}
