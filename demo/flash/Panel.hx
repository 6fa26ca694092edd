import flash.Lib;
import flash.display.Shape;
import flash.display.StageAlign;
import flash.display.StageScaleMode;
import flash.events.Event;
import flash.events.KeyboardEvent;
import flash.events.MouseEvent;
import flash.external.ExternalInterface;
import flash.text.TextField;
import flash.text.TextFieldAutoSize;
import flash.text.TextFormat;

// What both panels share: a flat background with a band along the bottom, one
// line of white text (with room for smaller lines below it), a marker running
// along the band, and reports to the page through quorvaneFlash(panel, what).
// The colours are flat and known, so a test can find each part of the panel
// in a screenshot.
class Panel {
    public static inline var BAND_HEIGHT = 16;
    public static inline var MARKER_SIZE = 12;
    public static inline var MARKER_COLOUR = 0xD7263D;
    public static inline var MARKER_STEP = 4;
    // The empty margin a text field keeps around its text, on every side.
    static inline var GUTTER = 2;

    public var frames(default, null) = 0;

    var panel:String;
    var width:Int;
    var height:Int;
    var marker:Shape;
    var smallLines:Array<TextField>;

    // `smallLines` lines of smaller text go below the main one, empty until
    // setLine fills them.
    public function new(panel:String, width:Int, height:Int, background:Int, band:Int, text:String,
            smallLines = 0) {
        this.panel = panel;
        this.width = width;
        this.height = height;
        var root = Lib.current;
        var stage = root.stage;
        // Stage pixels stay page pixels, whatever size the page gives the panel.
        stage.scaleMode = StageScaleMode.NO_SCALE;
        stage.align = StageAlign.TOP_LEFT;

        var g = root.graphics;
        g.beginFill(background);
        g.drawRect(0, 0, width, height);
        g.endFill();
        g.beginFill(band);
        g.drawRect(0, height - BAND_HEIGHT, width, BAND_HEIGHT);
        g.endFill();

        // A device font: the player's own font has no Chinese, the system's do.
        var label = new TextField();
        label.embedFonts = false;
        label.selectable = false;
        label.mouseEnabled = false;
        label.autoSize = TextFieldAutoSize.LEFT;
        label.defaultTextFormat = new TextFormat("_sans", 22, 0xFFFFFF, true);
        label.text = text;
        label.x = 12;
        label.y = Math.max(0, (height - BAND_HEIGHT - label.height) / 2);
        root.addChild(label);
        // The lines share the height above the band in equal gaps, measured by
        // the system's fonts; a Chinese locale's are tall enough to leave none.
        var lines = [];
        for (i in 0...smallLines) {
            var line = new TextField();
            line.embedFonts = false;
            line.selectable = false;
            line.mouseEnabled = false;
            line.autoSize = TextFieldAutoSize.LEFT;
            // Bold like the main line: in the player's device text only the bold
            // face finds the system's Chinese glyphs; regular drops them.
            line.defaultTextFormat = new TextFormat("_sans", 11, 0xFFFFFF, true);
            line.text = "国Ag";
            line.x = 14;
            root.addChild(line);
            lines.push(line);
        }
        if (smallLines > 0) {
            var used = label.textHeight;
            for (line in lines) used += line.textHeight;
            var gap = (height - BAND_HEIGHT - used) / (smallLines + 2);
            var y = gap;
            for (field in [label].concat(lines)) {
                field.y = y - GUTTER;
                y += field.textHeight + gap;
            }
            for (line in lines) line.text = "";
        }
        this.smallLines = lines;

        marker = new Shape();
        marker.graphics.beginFill(MARKER_COLOUR);
        marker.graphics.drawRect(0, 0, MARKER_SIZE, MARKER_SIZE);
        marker.graphics.endFill();
        marker.y = height - BAND_HEIGHT + (BAND_HEIGHT - MARKER_SIZE) / 2;
        root.addChild(marker);

        root.addEventListener(Event.ENTER_FRAME, onFrame);
        stage.addEventListener(MouseEvent.CLICK, function(e:MouseEvent) {
            report("click " + Std.int(e.stageX) + " " + Std.int(e.stageY));
        });
        stage.addEventListener(KeyboardEvent.KEY_DOWN, function(e:KeyboardEvent) {
            report("key " + e.keyCode);
        });
    }

    public function report(what:String) {
        if (ExternalInterface.available) ExternalInterface.call("quorvaneFlash", panel, what);
    }

    public function expose(name:String, answer:Void->String) {
        if (ExternalInterface.available) ExternalInterface.addCallback(name, answer);
    }

    public function setLine(index:Int, text:String) {
        smallLines[index].text = text;
    }

    function onFrame(_:Event) {
        frames++;
        marker.x = (frames * MARKER_STEP) % (width - MARKER_SIZE);
    }
}
