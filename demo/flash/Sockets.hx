import flash.events.IOErrorEvent;
import flash.events.SecurityErrorEvent;
import flash.net.Socket;
import flash.utils.ByteArray;

// How the content of the day talked over its sockets, shared by the panels.
class Sockets {
    // Commands to the client's command servers went out as "unicode", which
    // Flash Player wrote as UTF-16LE, one message per flush.
    public static function command(socket:Socket, text:String) {
        socket.writeMultiByte(text, "unicode");
        socket.flush();
    }

    // A socket's failures, as text; the content goes on without the socket.
    public static function onError(socket:Socket, told:String->Void) {
        socket.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) told(e.text));
        socket.addEventListener(SecurityErrorEvent.SECURITY_ERROR,
            function(e:SecurityErrorEvent) told(e.text));
    }

    // Connects, telling a refused address (which Flash throws at once rather
    // than as an event) the way a failed connection is told.
    public static function connect(socket:Socket, host:String, port:Int, told:String->Void) {
        try {
            socket.connect(host, port);
        } catch (e:Dynamic) {
            told(Std.string(e));
        }
    }
}

// Lines of UTF-8 ending in "\n", however the bytes are cut on the way.
class LineReader {
    var pending = new ByteArray();

    public function new() {}

    // The lines complete after the bytes now waiting on `socket`.
    public function read(socket:Socket):Array<String> {
        socket.readBytes(pending, pending.length);
        var lines = [];
        var start = 0;
        var end:Int = pending.length;
        for (i in 0...end) {
            if (pending[i] != "\n".code) continue;
            pending.position = start;
            lines.push(StringTools.replace(pending.readUTFBytes(i - start), "\r", ""));
            start = i + 1;
        }
        if (start > 0) {
            var rest = new ByteArray();
            if (start < end) rest.writeBytes(pending, start);
            pending = rest;
        }
        return lines;
    }
}
