<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Alerts</name>
    <message>
        <source>this computer</source>
        <translation>dieser Computer</translation>
    </message>
    <message>
        <source>%1 needs attention</source>
        <translation>%1 braucht Aufmerksamkeit</translation>
    </message>
    <message>
        <source>Jobs are waiting on %1</source>
        <translation>Auf %1 warten Aufträge</translation>
    </message>
    <message>
        <source>%1 does not answer</source>
        <translation>%1 antwortet nicht</translation>
    </message>
    <message>
        <source>%1 answers again</source>
        <translation>%1 antwortet wieder</translation>
    </message>
    <message>
        <source>The server answers again.</source>
        <translation>Der Server antwortet wieder.</translation>
    </message>
    <message>
        <source>The server does not answer.</source>
        <translation>Der Server antwortet nicht.</translation>
    </message>
    <message numerus="yes">
        <source>%n printer(s) need attention</source>
        <translation>
            <numerusform>%n Drucker braucht Aufmerksamkeit</numerusform>
            <numerusform>%n Drucker brauchen Aufmerksamkeit</numerusform>
        </translation>
    </message>
    <message>
        <source>The alert program %1 could not be started.</source>
        <translation>Das Warnprogramm %1 konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Door open</source>
        <translation>Klappe offen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>No Toner</source>
        <translation>Kein Toner</translation>
    </message>
    <message>
        <source>Not Available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Kein Speicher</translation>
    </message>
    <message>
        <source>Output bin full</source>
        <translation>Ausgabefach voll</translation>
    </message>
    <message>
        <source>Page punt</source>
        <translation>Seitenfehler</translation>
    </message>
    <message>
        <source>Paper Jam</source>
        <translation>Papierstau</translation>
    </message>
    <message>
        <source>Paper out</source>
        <translation>Kein Papier</translation>
    </message>
    <message>
        <source>Paper problem</source>
        <translation>Papierproblem</translation>
    </message>
    <message>
        <source>Toner Low</source>
        <translation>Wenig Toner</translation>
    </message>
    <message>
        <source>User Intervention</source>
        <translation>Benutzereingriff</translation>
    </message>
    <message>
        <source>a job is in error</source>
        <translation>ein Auftrag ist fehlerhaft</translation>
    </message>
</context>
<context>
    <name>AskForPasswordDlg</name>
    <message>
        <source>Enter Network Password</source>
        <translation>Netzwerkkennwort eingeben</translation>
    </message>
    <message>
        <source>The password was not accepted.</source>
        <translation>Das Kennwort wurde nicht angenommen.</translation>
    </message>
    <message>
        <source>Type your user name and password to access this resource.</source>
        <translation>Geben Sie Benutzernamen und Kennwort ein, um auf diese Ressource zuzugreifen.</translation>
    </message>
    <message>
        <source>Resource:</source>
        <translation>Ressource:</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>&amp;User name:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Kennwort:</translation>
    </message>
    <message>
        <source>Save Password</source>
        <translation>Kennwort speichern</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Copyright (C) 2026 Vellomar Software. All rights reserved.
Presslet watches print servers and their queues; it changes nothing on them
unless you ask it to.</source>
        <translation>Copyright (C) 2026 Vellomar Software. Alle Rechte vorbehalten.
Presslet überwacht Druckserver und ihre Warteschlangen; es ändert dort nichts,
solange Sie es nicht dazu auffordern.</translation>
    </message>
    <message>
        <source>About Presslet</source>
        <translation>Info über Presslet</translation>
    </message>
    <message>
        <source>Presslet - Version %1</source>
        <translation>Presslet - Version %1</translation>
    </message>
    <message>
        <source>for Linux (Qt %1, %2)</source>
        <translation>für Linux (Qt %1, %2)</translation>
    </message>
</context>
<context>
    <name>CAlertOptions</name>
    <message>
        <source>Alerts</source>
        <translation>Warnungen</translation>
    </message>
    <message>
        <source>Raise an alert when</source>
        <translation>Warnen, wenn</translation>
    </message>
    <message>
        <source>a printer needs attention (error, paper, no toner, door open, offline...)</source>
        <translation>ein Drucker Aufmerksamkeit braucht (Fehler, Papier, kein Toner, Klappe offen, offline...)</translation>
    </message>
    <message>
        <source>a printer&apos;s toner runs low</source>
        <translation>der Toner eines Druckers zur Neige geht</translation>
    </message>
    <message>
        <source>a job has waited without printing for more than</source>
        <translation>ein Auftrag länger gewartet hat, ohne gedruckt zu werden, als</translation>
    </message>
    <message>
        <source> minutes</source>
        <translation> Minuten</translation>
    </message>
    <message>
        <source>a server stops answering, and when it answers again</source>
        <translation>ein Server nicht mehr antwortet und wenn er wieder antwortet</translation>
    </message>
    <message>
        <source>A printer that keeps failing</source>
        <translation>Ein Drucker, der immer wieder ausfällt</translation>
    </message>
    <message>
        <source>Alert again only after it stayed ready for</source>
        <translation>Erst wieder warnen, nachdem er bereit war für</translation>
    </message>
    <message>
        <source> seconds</source>
        <translation> Sekunden</translation>
    </message>
    <message>
        <source>Program to run for each alert</source>
        <translation>Programm, das bei jeder Warnung ausgeführt wird</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keins)</translation>
    </message>
    <message>
        <source>C&amp;hoose...</source>
        <translation>Aus&amp;wählen...</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>It is started directly, without a shell, with three arguments: the printer, the server and the reason.</source>
        <translation>Es wird direkt gestartet, ohne Shell, mit drei Argumenten: dem Drucker, dem Server und dem Grund.</translation>
    </message>
    <message>
        <source>Alert Program</source>
        <translation>Warnprogramm</translation>
    </message>
</context>
<context>
    <name>CBaseView</name>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>CBrowseForPrinterDlg</name>
    <message>
        <source>Browse For Printer</source>
        <translation>Drucker suchen</translation>
    </message>
    <message>
        <source>Select the network printer that you want to create a shortcut to.  Note: Printers are usually attached to computers.</source>
        <translation>Wählen Sie den Netzwerkdrucker, zu dem eine Verknüpfung erstellt werden soll.  Hinweis: Drucker sind meist an Computer angeschlossen.</translation>
    </message>
    <message>
        <source>Searching the network for printers...</source>
        <translation>Netzwerk wird nach Druckern durchsucht...</translation>
    </message>
    <message>
        <source>Please select a printer or click cancel</source>
        <translation>Bitte wählen Sie einen Drucker oder klicken Sie auf „Abbrechen“</translation>
    </message>
</context>
<context>
    <name>CCustomizeDialog</name>
    <message>
        <source>Toolbars</source>
        <translation>Symbolleisten</translation>
    </message>
    <message>
        <source>Commands</source>
        <translation>Befehle</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation>&amp;Neu...</translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>New Toolbar</source>
        <translation>Neue Symbolleiste</translation>
    </message>
    <message>
        <source>Toolbar name:</source>
        <translation>Name der Symbolleiste:</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>Drag a button onto a toolbar. Drag a toolbar button off its bar to remove it.</source>
        <translation>Ziehen Sie eine Schaltfläche auf eine Symbolleiste. Ziehen Sie eine Schaltfläche von ihrer Leiste, um sie zu entfernen.</translation>
    </message>
    <message>
        <source>&amp;Add to toolbar</source>
        <translation>Zur Symbolleiste &amp;hinzufügen</translation>
    </message>
    <message>
        <source>Toolbar:</source>
        <translation>Symbolleiste:</translation>
    </message>
    <message>
        <source>Menus shown on the menu bar:</source>
        <translation>In der Menüleiste angezeigte Menüs:</translation>
    </message>
    <message>
        <source>Reset &amp;Menu</source>
        <translation>&amp;Menü zurücksetzen</translation>
    </message>
</context>
<context>
    <name>CDemoFallbackBar</name>
    <message>
        <source>Showing the simulated print network: no CUPS server answered</source>
        <translation>Das simulierte Drucknetzwerk wird angezeigt: Kein CUPS-Server hat geantwortet</translation>
    </message>
    <message>
        <source>&amp;Retry</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Ask the CUPS server again; when it answers, Presslet starts again on it</source>
        <translation>Den CUPS-Server erneut fragen; antwortet er, startet Presslet neu mit ihm</translation>
    </message>
    <message>
        <source>%1; asking again...</source>
        <translation>%1; erneute Anfrage...</translation>
    </message>
    <message>
        <source>A CUPS server answers now</source>
        <translation>Ein CUPS-Server antwortet jetzt</translation>
    </message>
    <message>
        <source>%1 (asked again at %2)</source>
        <translation>%1 (erneut gefragt um %2)</translation>
    </message>
</context>
<context>
    <name>CDesktopNotifier</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>CDocument</name>
    <message>
        <source>The file is not in a format this program reads.</source>
        <translation>Die Datei hat kein Format, das dieses Programm lesen kann.</translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei ist nicht vorhanden.</translation>
    </message>
    <message>
        <source>The file may not be read.</source>
        <translation>Die Datei darf nicht gelesen werden.</translation>
    </message>
    <message>
        <source>It is not a regular file.</source>
        <translation>Es ist keine gewöhnliche Datei.</translation>
    </message>
    <message>
        <source>The file is too large.</source>
        <translation>Die Datei ist zu groß.</translation>
    </message>
    <message>
        <source>The file could not be read.</source>
        <translation>Die Datei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Failed to open document.</source>
        <translation>Das Dokument konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Failed to save document.</source>
        <translation>Das Dokument konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Save changes to %1?</source>
        <translation>Änderungen an %1 speichern?</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Printer Groups (*.ini)</source>
        <translation>Druckergruppen (*.ini)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>CDocumentPropertiesDlg</name>
    <message>
        <source>Please enter a whole number.</source>
        <translation>Bitte geben Sie eine ganze Zahl ein.</translation>
    </message>
    <message>
        <source>The document&apos;s properties were not changed.</source>
        <translation>Die Eigenschaften des Dokuments wurden nicht geändert.</translation>
    </message>
    <message>
        <source>Document Properties</source>
        <translation>Dokumenteigenschaften</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>Drucker:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Pages:</source>
        <translation>Seiten:</translation>
    </message>
    <message>
        <source>Pages Printed:</source>
        <translation>Gedruckte Seiten:</translation>
    </message>
    <message>
        <source>Owner:</source>
        <translation>Besitzer:</translation>
    </message>
    <message>
        <source>Submitted:</source>
        <translation>Übermittelt:</translation>
    </message>
    <message>
        <source>Datatype:</source>
        <translation>Datentyp:</translation>
    </message>
    <message>
        <source>Processor:</source>
        <translation>Druckprozessor:</translation>
    </message>
    <message>
        <source>Driver:</source>
        <translation>Treiber:</translation>
    </message>
    <message>
        <source>&amp;Notify:</source>
        <translation>&amp;Benachrichtigen:</translation>
    </message>
    <message>
        <source>P&amp;osition:</source>
        <translation>P&amp;osition:</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Niedrigste</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>Höchste</translation>
    </message>
    <message>
        <source>Current Priority:</source>
        <translation>Aktuelle Priorität:</translation>
    </message>
    <message>
        <source>No Time &amp;Restriction</source>
        <translation>&amp;Keine Zeitbeschränkung</translation>
    </message>
    <message>
        <source>Only &amp;From</source>
        <translation>Nur &amp;von</translation>
    </message>
    <message>
        <source>&amp;To</source>
        <translation>b&amp;is</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
</context>
<context>
    <name>CGeneralOptions</name>
    <message>
        <source>You must exit and restart the program for the options to take effect</source>
        <translation>Die Optionen werden erst wirksam, wenn Sie das Programm beenden und neu starten</translation>
    </message>
    <message>
        <source>Printer Options</source>
        <translation>Druckeroptionen</translation>
    </message>
    <message>
        <source>Printer Error Gathering</source>
        <translation>Erfassung von Druckerfehlern</translation>
    </message>
    <message>
        <source>Obtain Realtime Extended Printer Error Information.</source>
        <translation>Erweiterte Druckerfehlerinformationen in Echtzeit abrufen.</translation>
    </message>
    <message>
        <source>(Selecting this option may slow down this program&apos;s  performance)</source>
        <translation>(Diese Option kann das Programm verlangsamen)</translation>
    </message>
    <message>
        <source>Presslet Options</source>
        <translation>Presslet-Optionen</translation>
    </message>
</context>
<context>
    <name>CInstallDupPrinterDlg</name>
    <message>
        <source>Duplicate Printer Installation</source>
        <translation>Druckerkopie installieren</translation>
    </message>
    <message>
        <source>How Many Copies</source>
        <translation>Anzahl der Kopien</translation>
    </message>
    <message>
        <source>Original Name:</source>
        <translation>Ursprünglicher Name:</translation>
    </message>
    <message>
        <source>New Printer Name:</source>
        <translation>Neuer Druckername:</translation>
    </message>
    <message>
        <source>New Share Name:</source>
        <translation>Neuer Freigabename:</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation>Bitte geben Sie eine ganze Zahl zwischen %1 und %2 ein.</translation>
    </message>
</context>
<context>
    <name>CJobDeletion</name>
    <message>
        <source>Delete Documents</source>
        <translation>Dokumente löschen</translation>
    </message>
    <message>
        <source>Deleting document %1 of %2...</source>
        <translation>Dokument %1 von %2 wird gelöscht...</translation>
    </message>
    <message>
        <source>One document was not deleted: the list changed first.</source>
        <translation>Ein Dokument wurde nicht gelöscht: Die Liste hat sich vorher geändert.</translation>
    </message>
    <message>
        <source>%1 documents were not deleted: the list changed first.</source>
        <translation>%1 Dokumente wurden nicht gelöscht: Die Liste hat sich vorher geändert.</translation>
    </message>
    <message>
        <source>One document could not be deleted:</source>
        <translation>Ein Dokument konnte nicht gelöscht werden:</translation>
    </message>
    <message>
        <source>%1 documents could not be deleted:</source>
        <translation>%1 Dokumente konnten nicht gelöscht werden:</translation>
    </message>
    <message>
        <source>%1 (job %2 on %3): %4</source>
        <translation>%1 (Auftrag %2 auf %3): %4</translation>
    </message>
    <message>
        <source>and %1 more.</source>
        <translation>und %1 weitere.</translation>
    </message>
</context>
<context>
    <name>CJobListModel</name>
    <message>
        <source>Document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Owner</source>
        <translation>Besitzer</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Submitted</source>
        <translation>Übermittelt</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Data Type</source>
        <translation>Datentyp</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Job #</source>
        <translation>Auftrag Nr.</translation>
    </message>
</context>
<context>
    <name>CJobListView</name>
    <message>
        <source>Documents</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>Find jobs</source>
        <translation>Aufträge suchen</translation>
    </message>
    <message>
        <source>Find by document, owner or printer (Ctrl+F)</source>
        <translation>Nach Dokument, Besitzer oder Drucker suchen (Strg+F)</translation>
    </message>
    <message>
        <source>&amp;Unsorted</source>
        <translation>&amp;Unsortiert</translation>
    </message>
    <message>
        <source>By &amp;Document Name</source>
        <translation>Nach &amp;Dokumentname</translation>
    </message>
    <message>
        <source>By &amp;Time Submitted</source>
        <translation>Nach Übermittlungs&amp;zeit</translation>
    </message>
    <message>
        <source>By &amp;Job Number</source>
        <translation>Nach Auftrags&amp;nummer</translation>
    </message>
    <message>
        <source>By Printer Name</source>
        <translation>Nach Druckername</translation>
    </message>
    <message>
        <source>By &amp;Status</source>
        <translation>Nach &amp;Status</translation>
    </message>
    <message>
        <source>By &amp;Page Count</source>
        <translation>Nach S&amp;eitenzahl</translation>
    </message>
    <message>
        <source>By &amp;Owner</source>
        <translation>Nach &amp;Besitzer</translation>
    </message>
    <message>
        <source>By Pr&amp;iority</source>
        <translation>Nach &amp;Priorität</translation>
    </message>
    <message>
        <source>By Si&amp;ze</source>
        <translation>Nach &amp;Größe</translation>
    </message>
    <message>
        <source>Error Pausing Job, ErrNbr: %d</source>
        <translation>Fehler beim Anhalten des Auftrags, Fehlernr.: %d</translation>
    </message>
    <message>
        <source>The selected jobs are paused already. Choose Pause again to resume them.</source>
        <translation>Die ausgewählten Aufträge sind bereits angehalten. Wählen Sie erneut „Anhalten“, um sie fortzusetzen.</translation>
    </message>
    <message>
        <source>P&amp;ause</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>&amp;Fortsetzen</translation>
    </message>
    <message>
        <source>R&amp;estart</source>
        <translation>&amp;Neu starten</translation>
    </message>
    <message>
        <source>&amp;Delete	DEL</source>
        <translation>&amp;Löschen	DEL</translation>
    </message>
    <message>
        <source>Pr&amp;operties...	Alt+Enter</source>
        <translation>&amp;Eigenschaften...	Alt+Enter</translation>
    </message>
    <message>
        <source>S&amp;ort</source>
        <translation>S&amp;ortieren</translation>
    </message>
    <message>
        <source>Job %1 cannot be printed again: the server did not keep its files.</source>
        <translation>Auftrag %1 kann nicht erneut gedruckt werden: Der Server hat seine Dateien nicht aufbewahrt.</translation>
    </message>
    <message>
        <source>&amp;Move To...</source>
        <translation>&amp;Verschieben nach...</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>Anpassen</translation>
    </message>
    <message>
        <source>Presslet (simulated print network)</source>
        <translation>Presslet (simuliertes Drucknetzwerk)</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>Could not execute tool</source>
        <translation>Das Programm konnte nicht ausgeführt werden</translation>
    </message>
</context>
<context>
    <name>CMoveToDlg</name>
    <message>
        <source>Move To</source>
        <translation>Verschieben nach</translation>
    </message>
    <message>
        <source>&amp;Move the selected documents to:</source>
        <translation>Die ausgewählten Dokumente &amp;verschieben nach:</translation>
    </message>
    <message>
        <source>Printers</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Why not</source>
        <translation>Warum nicht</translation>
    </message>
</context>
<context>
    <name>CNetConnect</name>
    <message>
        <source>No desktop keyring answered: passwords are kept in Presslet&apos;s own encrypted store</source>
        <translation>Kein Schlüsselbund des Desktops hat geantwortet: Kennwörter werden im eigenen verschlüsselten Speicher von Presslet aufbewahrt</translation>
    </message>
</context>
<context>
    <name>CNetTreeCtrl</name>
    <message>
        <source>Add Server...</source>
        <translation>Server hinzufügen...</translation>
    </message>
    <message>
        <source>Remove Server</source>
        <translation>Server entfernen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Add Server</source>
        <translation>Server hinzufügen</translation>
    </message>
    <message>
        <source>Print server to list (host name or address, with :port when not 631):</source>
        <translation>Aufzuführender Druckserver (Hostname oder Adresse, mit :Port, wenn nicht 631):</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a server name.</source>
        <translation>„%1“ ist kein Servername.</translation>
    </message>
    <message>
        <source>Print servers on the network cannot be discovered on this machine.</source>
        <translation>Druckserver im Netzwerk können auf diesem Rechner nicht gefunden werden.</translation>
    </message>
    <message>
        <source>Print servers on the network cannot be discovered on this machine (%1).</source>
        <translation>Druckserver im Netzwerk können auf diesem Rechner nicht gefunden werden (%1).</translation>
    </message>
</context>
<context>
    <name>CNewRuleFolderDlg</name>
    <message>
        <source>New Rule Folder</source>
        <translation>Neuer Regelordner</translation>
    </message>
    <message>
        <source>Printers not ready</source>
        <translation>Nicht bereite Drucker</translation>
    </message>
    <message>
        <source>Printers with jobs</source>
        <translation>Drucker mit Aufträgen</translation>
    </message>
    <message>
        <source>Printers of server ...</source>
        <translation>Drucker des Servers ...</translation>
    </message>
    <message>
        <source>Printers whose name or comment contains ...</source>
        <translation>Drucker, deren Name oder Kommentar enthält: ...</translation>
    </message>
    <message>
        <source>&amp;Text:</source>
        <translation>&amp;Text:</translation>
    </message>
    <message>
        <source>&amp;Rule:</source>
        <translation>&amp;Regel:</translation>
    </message>
    <message>
        <source>Folder &amp;name:</source>
        <translation>Ordner&amp;name:</translation>
    </message>
    <message>
        <source>The folder shows the watched printers the rule takes, as they change.</source>
        <translation>Der Ordner zeigt die überwachten Drucker, die die Regel erfasst, so wie sie sich ändern.</translation>
    </message>
    <message>
        <source>&amp;Server:</source>
        <translation>&amp;Server:</translation>
    </message>
</context>
<context>
    <name>CPrintFoldersProperties</name>
    <message>
        <source>Colors</source>
        <translation>Farben</translation>
    </message>
    <message>
        <source>Printer and Folder Colors</source>
        <translation>Farben für Drucker und Ordner</translation>
    </message>
    <message>
        <source>Printers with errors</source>
        <translation>Drucker mit Fehlern</translation>
    </message>
    <message>
        <source>Printers with more than</source>
        <translation>Drucker mit mehr als</translation>
    </message>
    <message>
        <source>documents</source>
        <translation>Dokumenten</translation>
    </message>
    <message>
        <source>Folders with more than</source>
        <translation>Ordner mit mehr als</translation>
    </message>
    <message>
        <source>Please enter an integer.</source>
        <translation>Bitte geben Sie eine ganze Zahl ein.</translation>
    </message>
    <message>
        <source>VazudEvezaz Options</source>
        <translation>VazudEvezaz-Optionen</translation>
    </message>
</context>
<context>
    <name>CPrinterListView</name>
    <message>
        <source>Printer List tabs</source>
        <translation>Registerkarten der Druckerliste</translation>
    </message>
    <message>
        <source>Printer List</source>
        <translation>Druckerliste</translation>
    </message>
    <message>
        <source>RavedOduvuvi</source>
        <translation>RavedOduvuvi</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netz</translation>
    </message>
</context>
<context>
    <name>CPrinterPropertiesDlg</name>
    <message>
        <source>Server Name</source>
        <translation>Servername</translation>
    </message>
    <message>
        <source>Printer Name</source>
        <translation>Druckername</translation>
    </message>
    <message>
        <source>Share Name</source>
        <translation>Freigabename</translation>
    </message>
    <message>
        <source>Port Name</source>
        <translation>Anschlussname</translation>
    </message>
    <message>
        <source>Driver Name</source>
        <translation>Treibername</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Separator File</source>
        <translation>Trennseitendatei</translation>
    </message>
    <message>
        <source>Print Processor</source>
        <translation>Druckprozessor</translation>
    </message>
    <message>
        <source>Data Type</source>
        <translation>Datentyp</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Default Priority</source>
        <translation>Standardpriorität</translation>
    </message>
    <message>
        <source>Start Time</source>
        <translation>Startzeit</translation>
    </message>
    <message>
        <source>Until Time</source>
        <translation>Endzeit</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Documents Waiting</source>
        <translation>Wartende Dokumente</translation>
    </message>
    <message>
        <source>Average Pages Per Minute</source>
        <translation>Durchschnittliche Seiten pro Minute</translation>
    </message>
    <message>
        <source>Properties for %1</source>
        <translation>Eigenschaften von %1</translation>
    </message>
    <message>
        <source>Property</source>
        <translation>Eigenschaft</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Einstellung</translation>
    </message>
</context>
<context>
    <name>CPrinterRename</name>
    <message>
        <source>Read the printer&apos;s settings</source>
        <translation>Die Einstellungen des Druckers lesen</translation>
    </message>
    <message>
        <source>Make the printer under its new name</source>
        <translation>Den Drucker unter dem neuen Namen anlegen</translation>
    </message>
    <message>
        <source>Move the waiting documents</source>
        <translation>Die wartenden Dokumente verschieben</translation>
    </message>
    <message>
        <source>Delete the printer&apos;s old name</source>
        <translation>Den alten Namen des Druckers löschen</translation>
    </message>
    <message>
        <source>Rename it in this workspace&apos;s folders</source>
        <translation>Ihn in den Ordnern dieses Arbeitsbereichs umbenennen</translation>
    </message>
</context>
<context>
    <name>CRenamePrinterDlg</name>
    <message>
        <source>Rename Printer</source>
        <translation>Drucker umbenennen</translation>
    </message>
    <message>
        <source>Printer:</source>
        <translation>Drucker:</translation>
    </message>
    <message>
        <source>&amp;New name:</source>
        <translation>&amp;Neuer Name:</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>The server does not take &quot;%1&quot; as a printer name.</source>
        <translation>Der Server nimmt „%1“ nicht als Druckernamen an.</translation>
    </message>
    <message>
        <source>The server has a printer named &quot;%1&quot; already.</source>
        <translation>Der Server hat bereits einen Drucker namens „%1“.</translation>
    </message>
    <message>
        <source>The name could not be checked: %1</source>
        <translation>Der Name konnte nicht geprüft werden: %1</translation>
    </message>
    <message>
        <source>Type the printer&apos;s new name.</source>
        <translation>Geben Sie den neuen Namen des Druckers ein.</translation>
    </message>
    <message>
        <source>That is the printer&apos;s name already.</source>
        <translation>Das ist bereits der Name des Druckers.</translation>
    </message>
    <message>
        <source>That is the printer&apos;s name already: the server does not tell names apart by case.</source>
        <translation>Das ist bereits der Name des Druckers: Der Server unterscheidet nicht zwischen Groß- und Kleinschreibung.</translation>
    </message>
    <message>
        <source>The server cannot rename a printer, so a printer of the new name is made with every setting of this one, the documents waiting on this one move to it, and this one is deleted. If a step fails, what was done is undone. A password in the device&apos;s address is never given out by the server: enter it again on the new printer.

The folders of the open workspace follow the new name. Other group files are not changed: they keep the old name.</source>
        <translation>Der Server kann keinen Drucker umbenennen. Darum wird ein Drucker mit dem neuen Namen und allen Einstellungen dieses Druckers angelegt, die hier wartenden Dokumente werden zu ihm verschoben, und dieser Drucker wird gelöscht. Schlägt ein Schritt fehl, wird das bis dahin Getane rückgängig gemacht. Ein Kennwort in der Geräteadresse gibt der Server nie heraus: Geben Sie es beim neuen Drucker erneut ein.

Die Ordner des geöffneten Arbeitsbereichs übernehmen den neuen Namen. Andere Gruppendateien werden nicht geändert: Sie behalten den alten Namen.</translation>
    </message>
</context>
<context>
    <name>CRenameProgressWnd</name>
    <message>
        <source>Rename Printer</source>
        <translation>Drucker umbenennen</translation>
    </message>
    <message>
        <source>Renaming %1 to %2</source>
        <translation>%1 wird in %2 umbenannt</translation>
    </message>
    <message>
        <source>Stopping after this step; what was done is undone.</source>
        <translation>Nach diesem Schritt wird angehalten; das bis dahin Getane wird rückgängig gemacht.</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Undone</source>
        <translation>Rückgängig gemacht</translation>
    </message>
</context>
<context>
    <name>CSplashWnd</name>
    <message>
        <source>Starting</source>
        <translation>Wird gestartet</translation>
    </message>
</context>
<context>
    <name>CTolvDoc</name>
    <message>
        <source>Could not make %1 the server&apos;s default printer: %2</source>
        <translation>%1 konnte nicht zum Standarddrucker des Servers gemacht werden: %2</translation>
    </message>
    <message>
        <source>Could not pause %1: %2</source>
        <translation>%1 konnte nicht angehalten werden: %2</translation>
    </message>
    <message>
        <source>Could not resume %1: %2</source>
        <translation>%1 konnte nicht fortgesetzt werden: %2</translation>
    </message>
    <message>
        <source>Could not purge %1: %2</source>
        <translation>Die Druckaufträge von %1 konnten nicht gelöscht werden: %2</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete the printer: %s?</source>
        <translation>Möchten Sie den Drucker %s wirklich endgültig löschen?</translation>
    </message>
    <message>
        <source>Are you sure you want to permanently delete the printer: %s?  (Note: This printer has %d current jobs, which will also be deleted)</source>
        <translation>Möchten Sie den Drucker %s wirklich endgültig löschen?  (Hinweis: Dieser Drucker hat %d aktuelle Aufträge, die ebenfalls gelöscht werden)</translation>
    </message>
    <message>
        <source>The jobs of %1 could not be read: %2 (and of %3 more)</source>
        <translation>Die Aufträge von %1 konnten nicht gelesen werden: %2 (und von %3 weiteren)</translation>
    </message>
    <message>
        <source>The jobs of %1 could not be read: %2</source>
        <translation>Die Aufträge von %1 konnten nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Local Printers</source>
        <translation>Lokale Drucker</translation>
    </message>
    <message>
        <source>Initializing Printer: %1</source>
        <translation>Drucker wird initialisiert: %1</translation>
    </message>
    <message>
        <source>Pause Printing</source>
        <translation>Drucken anhalten</translation>
    </message>
    <message>
        <source>Resume Printing</source>
        <translation>Drucken fortsetzen</translation>
    </message>
    <message>
        <source>Purge Print Documents</source>
        <translation>Druckaufträge löschen</translation>
    </message>
    <message>
        <source>%1 is not offered by %2: %3</source>
        <translation>%1 wird von %2 nicht angeboten: %3</translation>
    </message>
    <message>
        <source>Pausing documents</source>
        <translation>Das Anhalten von Dokumenten</translation>
    </message>
    <message>
        <source>Restarting documents</source>
        <translation>Der Neustart von Dokumenten</translation>
    </message>
    <message>
        <source>Test page sent to %1 as job %2.</source>
        <translation>Testseite an %1 gesendet als Auftrag %2.</translation>
    </message>
    <message>
        <source>Could not print a test page on %1: %2</source>
        <translation>Auf %1 konnte keine Testseite gedruckt werden: %2</translation>
    </message>
    <message>
        <source>The job is on this printer already.</source>
        <translation>Der Auftrag ist bereits auf diesem Drucker.</translation>
    </message>
    <message>
        <source>On another server: a job cannot leave its server.</source>
        <translation>Auf einem anderen Server: Ein Auftrag kann seinen Server nicht verlassen.</translation>
    </message>
    <message>
        <source>Job %1 on %2 was not moved to %3: %4</source>
        <translation>Auftrag %1 auf %2 wurde nicht nach %3 verschoben: %4</translation>
    </message>
</context>
<context>
    <name>CUserToolsDialog</name>
    <message>
        <source>Customize User Tools</source>
        <translation>Benutzerprogramme anpassen</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation>Nach &amp;oben</translation>
    </message>
    <message>
        <source>Move Do&amp;wn</source>
        <translation>Nach &amp;unten</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Programm</translation>
    </message>
    <message>
        <source>Start in</source>
        <translation>Ausführen in</translation>
    </message>
    <message>
        <source>Separated by spaces; double quotes keep an argument with spaces together. No shell sees them.</source>
        <translation>Durch Leerzeichen getrennt; doppelte Anführungszeichen halten ein Argument mit Leerzeichen zusammen. Keine Shell bekommt sie zu sehen.</translation>
    </message>
    <message>
        <source>New Tool</source>
        <translation>Neues Programm</translation>
    </message>
    <message>
        <source>&amp;Title:</source>
        <translation>&amp;Titel:</translation>
    </message>
    <message>
        <source>&amp;Program:</source>
        <translation>&amp;Programm:</translation>
    </message>
    <message>
        <source>A&amp;rguments:</source>
        <translation>A&amp;rgumente:</translation>
    </message>
    <message>
        <source>&amp;Start in:</source>
        <translation>&amp;Ausführen in:</translation>
    </message>
</context>
<context>
    <name>CWaitDialog</name>
    <message>
        <source>Please wait</source>
        <translation>Bitte warten</translation>
    </message>
    <message>
        <source>Searching the network for printers...</source>
        <translation>Netzwerk wird nach Druckern durchsucht...</translation>
    </message>
</context>
<context>
    <name>CWaitWindow</name>
    <message>
        <source>Please wait</source>
        <translation>Bitte warten</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Bitte warten...</translation>
    </message>
</context>
<context>
    <name>CWatchTreeModel</name>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>Comments</source>
        <translation>Kommentare</translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>RavedOduvuvi</source>
        <translation>RavedOduvuvi</translation>
    </message>
</context>
<context>
    <name>CWatchTreeView</name>
    <message>
        <source>New &amp;Class...</source>
        <translation>Neue &amp;Klasse...</translation>
    </message>
    <message>
        <source>S&amp;ort</source>
        <translation>S&amp;ortieren</translation>
    </message>
    <message>
        <source>&amp;Unsorted</source>
        <translation>&amp;Unsortiert</translation>
    </message>
    <message>
        <source>By Printer Name</source>
        <translation>Nach Druckername</translation>
    </message>
    <message>
        <source>By &amp;Document Count</source>
        <translation>Nach &amp;Dokumentanzahl</translation>
    </message>
    <message>
        <source>By &amp;Status</source>
        <translation>Nach &amp;Status</translation>
    </message>
    <message>
        <source>&amp;Show Server Names</source>
        <translation>&amp;Servernamen anzeigen</translation>
    </message>
    <message>
        <source>&amp;Customize Colors...</source>
        <translation>&amp;Farben anpassen...</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <translation>&amp;Neuer Ordner</translation>
    </message>
    <message>
        <source>&amp;Add Printer To Folder...	INS</source>
        <translation>&amp;Drucker zum Ordner hinzufügen...	INS</translation>
    </message>
    <message>
        <source>&amp;Rename...	F2</source>
        <translation>&amp;Umbenennen...	F2</translation>
    </message>
    <message>
        <source>&amp;Delete	DEL</source>
        <translation>&amp;Löschen	DEL</translation>
    </message>
    <message>
        <source>&amp;Remove Printer From Folder	DEL</source>
        <translation>Drucker aus Ordner &amp;entfernen	DEL</translation>
    </message>
    <message>
        <source>&amp;Pause Printing</source>
        <translation>Drucken &amp;anhalten</translation>
    </message>
    <message>
        <source>Set &amp;as Default</source>
        <translation>Als &amp;Standard festlegen</translation>
    </message>
    <message>
        <source>P&amp;urge Print Documents</source>
        <translation>Druckaufträge &amp;löschen</translation>
    </message>
    <message>
        <source>Install Copy of this Printer</source>
        <translation>Kopie dieses Druckers installieren</translation>
    </message>
    <message>
        <source>&amp;Uninstall Printer</source>
        <translation>Drucker &amp;deinstallieren</translation>
    </message>
    <message>
        <source>D&amp;ocument Defaults...</source>
        <translation>D&amp;okumentstandards...</translation>
    </message>
    <message>
        <source>&amp;Properties...	ALT+Enter</source>
        <translation>&amp;Eigenschaften...	ALT+Enter</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the folder %1?</source>
        <translation>Möchten Sie den Ordner %1 wirklich löschen?</translation>
    </message>
    <message>
        <source>Remove Folder?</source>
        <translation>Ordner entfernen?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the shortcut to &quot;%1&quot; from this group?</source>
        <translation>Möchten Sie die Verknüpfung zu „%1“ wirklich aus dieser Gruppe löschen?</translation>
    </message>
    <message>
        <source>Remove Printer Shortcut?</source>
        <translation>Druckerverknüpfung entfernen?</translation>
    </message>
    <message>
        <source>Adding and initializing printers...</source>
        <translation>Drucker werden hinzugefügt und initialisiert...</translation>
    </message>
    <message>
        <source>Application load time = %1</source>
        <translation>Ladezeit des Programms = %1</translation>
    </message>
    <message>
        <source>Sorting Printers...</source>
        <translation>Drucker werden sortiert...</translation>
    </message>
    <message>
        <source>Set as Server Default</source>
        <translation>Als Standard des Servers festlegen</translation>
    </message>
    <message>
        <source>New R&amp;ule Folder...</source>
        <translation>Neuer &amp;Regelordner...</translation>
    </message>
    <message>
        <source>Print &amp;Test Page</source>
        <translation>&amp;Testseite drucken</translation>
    </message>
    <message>
        <source>Move to %1</source>
        <translation>Nach %1 verschieben</translation>
    </message>
    <message>
        <source>Cannot move to %1: %2</source>
        <translation>Verschieben nach %1 nicht möglich: %2</translation>
    </message>
    <message>
        <source>Moved to %1</source>
        <translation>Nach %1 verschoben</translation>
    </message>
    <message>
        <source>Re&amp;name Printer...</source>
        <translation>Drucker umbe&amp;nennen...</translation>
    </message>
    <message>
        <source>Could not rename %1: %2</source>
        <translation>%1 konnte nicht umbenannt werden: %2</translation>
    </message>
    <message>
        <source>The printer %1 made on the way could not be deleted again.</source>
        <translation>Der unterwegs angelegte Drucker %1 konnte nicht wieder gelöscht werden.</translation>
    </message>
    <message>
        <source>%1 is left as it was.</source>
        <translation>%1 bleibt, wie er war.</translation>
    </message>
</context>
<context>
    <name>ErrorText</name>
    <message>
        <source>The operation succeeded.</source>
        <translation>Der Vorgang war erfolgreich.</translation>
    </message>
    <message>
        <source>The function is not valid here.</source>
        <translation>Die Funktion ist hier nicht zulässig.</translation>
    </message>
    <message>
        <source>No such file.</source>
        <translation>Die Datei gibt es nicht.</translation>
    </message>
    <message>
        <source>No such path.</source>
        <translation>Den Pfad gibt es nicht.</translation>
    </message>
    <message>
        <source>Access is refused.</source>
        <translation>Der Zugriff wird verweigert.</translation>
    </message>
    <message>
        <source>The handle is not valid.</source>
        <translation>Das Handle ist ungültig.</translation>
    </message>
    <message>
        <source>Out of memory for this operation.</source>
        <translation>Für diesen Vorgang reicht der Speicher nicht.</translation>
    </message>
    <message>
        <source>The data is not valid.</source>
        <translation>Die Daten sind ungültig.</translation>
    </message>
    <message>
        <source>Not enough memory is left to finish the operation.</source>
        <translation>Es ist nicht genug Speicher frei, um den Vorgang abzuschließen.</translation>
    </message>
    <message>
        <source>The device could not be written.</source>
        <translation>Auf das Gerät konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The device could not be read.</source>
        <translation>Das Gerät konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>This request is not supported.</source>
        <translation>Diese Anforderung wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>The remote computer cannot be reached.</source>
        <translation>Der Remotecomputer ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>The name is already in use on the network.</source>
        <translation>Der Name wird im Netzwerk bereits verwendet.</translation>
    </message>
    <message>
        <source>The network path cannot be found.</source>
        <translation>Der Netzwerkpfad wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The network is busy.</source>
        <translation>Das Netzwerk ist ausgelastet.</translation>
    </message>
    <message>
        <source>The server&apos;s answer could not be read.</source>
        <translation>Die Antwort des Servers konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>An unexpected network error happened.</source>
        <translation>Ein unerwarteter Netzwerkfehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>The network name cannot be found.</source>
        <translation>Der Netzwerkname wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The password is wrong.</source>
        <translation>Das Kennwort ist falsch.</translation>
    </message>
    <message>
        <source>A parameter is wrong.</source>
        <translation>Ein Parameter ist falsch.</translation>
    </message>
    <message>
        <source>The name is too long for the buffer.</source>
        <translation>Der Name ist zu lang für den Puffer.</translation>
    </message>
    <message>
        <source>This function is not available on this system.</source>
        <translation>Diese Funktion ist auf diesem System nicht verfügbar.</translation>
    </message>
    <message>
        <source>The buffer is too small for the data.</source>
        <translation>Der Puffer ist zu klein für die Daten.</translation>
    </message>
    <message>
        <source>The name is badly formed.</source>
        <translation>Der Name ist falsch aufgebaut.</translation>
    </message>
    <message>
        <source>The information level is not valid.</source>
        <translation>Die Informationsebene ist ungültig.</translation>
    </message>
    <message>
        <source>The library cannot be found.</source>
        <translation>Die Bibliothek wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The entry point cannot be found in the library.</source>
        <translation>Der Einsprungpunkt wurde in der Bibliothek nicht gefunden.</translation>
    </message>
    <message>
        <source>The resource is busy.</source>
        <translation>Die Ressource ist belegt.</translation>
    </message>
    <message>
        <source>It already exists.</source>
        <translation>Das ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>There is more data than fits.</source>
        <translation>Es sind mehr Daten vorhanden, als Platz ist.</translation>
    </message>
    <message>
        <source>The wait timed out.</source>
        <translation>Die Wartezeit ist abgelaufen.</translation>
    </message>
    <message>
        <source>There are no more items.</source>
        <translation>Es sind keine weiteren Einträge vorhanden.</translation>
    </message>
    <message>
        <source>There is no text for this message number.</source>
        <translation>Für diese Meldungsnummer gibt es keinen Text.</translation>
    </message>
    <message>
        <source>The settings store is damaged.</source>
        <translation>Der Einstellungsspeicher ist beschädigt.</translation>
    </message>
    <message>
        <source>The settings key is not valid.</source>
        <translation>Der Einstellungsschlüssel ist ungültig.</translation>
    </message>
    <message>
        <source>The settings key could not be opened.</source>
        <translation>Der Einstellungsschlüssel konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The settings key could not be read.</source>
        <translation>Der Einstellungsschlüssel konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The settings key could not be written.</source>
        <translation>Der Einstellungsschlüssel konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The settings store is corrupt.</source>
        <translation>Der Einstellungsspeicher ist fehlerhaft.</translation>
    </message>
    <message>
        <source>Reading or writing the settings store failed.</source>
        <translation>Lesen oder Schreiben des Einstellungsspeichers ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The settings key was deleted.</source>
        <translation>Der Einstellungsschlüssel wurde gelöscht.</translation>
    </message>
    <message>
        <source>The item was not found.</source>
        <translation>Das Element wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>The device name is not valid.</source>
        <translation>Der Gerätename ist ungültig.</translation>
    </message>
    <message>
        <source>The remembered connection is not open.</source>
        <translation>Die gespeicherte Verbindung ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>This device already has a remembered connection.</source>
        <translation>Für dieses Gerät ist bereits eine Verbindung gespeichert.</translation>
    </message>
    <message>
        <source>No network provider took the path.</source>
        <translation>Kein Netzwerkanbieter hat den Pfad angenommen.</translation>
    </message>
    <message>
        <source>The network provider name is not valid.</source>
        <translation>Der Name des Netzwerkanbieters ist ungültig.</translation>
    </message>
    <message>
        <source>The network provider reported its own error.</source>
        <translation>Der Netzwerkanbieter hat einen eigenen Fehler gemeldet.</translation>
    </message>
    <message>
        <source>This server is already connected under another user name.</source>
        <translation>Mit diesem Server besteht bereits eine Verbindung unter einem anderen Benutzernamen.</translation>
    </message>
    <message>
        <source>No network is present or started.</source>
        <translation>Es ist kein Netzwerk vorhanden oder gestartet.</translation>
    </message>
    <message>
        <source>The operation was cancelled by the user.</source>
        <translation>Der Vorgang wurde vom Benutzer abgebrochen.</translation>
    </message>
    <message>
        <source>The user name or the password is wrong.</source>
        <translation>Benutzername oder Kennwort ist falsch.</translation>
    </message>
    <message>
        <source>The operation timed out.</source>
        <translation>Das Zeitlimit des Vorgangs ist abgelaufen.</translation>
    </message>
    <message>
        <source>The server does not answer.</source>
        <translation>Der Server antwortet nicht.</translation>
    </message>
    <message>
        <source>The call to the server failed.</source>
        <translation>Der Aufruf des Servers ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>No such port.</source>
        <translation>Den Anschluss gibt es nicht.</translation>
    </message>
    <message>
        <source>No such printer driver.</source>
        <translation>Den Druckertreiber gibt es nicht.</translation>
    </message>
    <message>
        <source>No such print processor.</source>
        <translation>Den Druckprozessor gibt es nicht.</translation>
    </message>
    <message>
        <source>The printer name is not valid.</source>
        <translation>Der Druckername ist ungültig.</translation>
    </message>
    <message>
        <source>That printer is already there.</source>
        <translation>Dieser Drucker ist bereits vorhanden.</translation>
    </message>
    <message>
        <source>The printer command is not valid.</source>
        <translation>Der Druckerbefehl ist ungültig.</translation>
    </message>
    <message>
        <source>The data type is not valid.</source>
        <translation>Der Datentyp ist ungültig.</translation>
    </message>
    <message>
        <source>The printer has been deleted.</source>
        <translation>Der Drucker wurde gelöscht.</translation>
    </message>
    <message>
        <source>The printer cannot do that in its present state.</source>
        <translation>Der Drucker kann das in seinem jetzigen Zustand nicht.</translation>
    </message>
    <message>
        <source>The server answered, but has no printer list this program can read.</source>
        <translation>Der Server hat geantwortet, hat aber keine Druckerliste, die dieses Programm lesen kann.</translation>
    </message>
    <message>
        <source>It cannot be moved to another server.</source>
        <translation>Es kann nicht auf einen anderen Server verschoben werden.</translation>
    </message>
</context>
<context>
    <name>JobOption</name>
    <message>
        <source>Copies</source>
        <translation>Kopien</translation>
    </message>
    <message>
        <source>Paper size</source>
        <translation>Papierformat</translation>
    </message>
    <message>
        <source>Two-sided</source>
        <translation>Beidseitig</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Long edge</source>
        <translation>Lange Kante</translation>
    </message>
    <message>
        <source>Short edge</source>
        <translation>Kurze Kante</translation>
    </message>
    <message>
        <source>Colour</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Black and white</source>
        <translation>Schwarzweiß</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Entwurf</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>Ausrichtung</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Hochformat</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>Querformat</translation>
    </message>
    <message>
        <source>Pages per side</source>
        <translation>Seiten pro Blatt</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Reverse landscape</source>
        <translation>Querformat gedreht</translation>
    </message>
    <message>
        <source>Reverse portrait</source>
        <translation>Hochformat gedreht</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Recent File</source>
        <translation>Zuletzt geöffnete Datei</translation>
    </message>
    <message>
        <source>&amp;Unsorted</source>
        <translation>&amp;Unsortiert</translation>
    </message>
    <message>
        <source>By Printer Name</source>
        <translation>Nach Druckername</translation>
    </message>
    <message>
        <source>By &amp;Document Count</source>
        <translation>Nach &amp;Dokumentanzahl</translation>
    </message>
    <message>
        <source>By &amp;Status</source>
        <translation>Nach &amp;Status</translation>
    </message>
    <message>
        <source>By &amp;Document Name</source>
        <translation>Nach &amp;Dokumentname</translation>
    </message>
    <message>
        <source>By &amp;Time Submitted</source>
        <translation>Nach Übermittlungs&amp;zeit</translation>
    </message>
    <message>
        <source>By &amp;Job Number</source>
        <translation>Nach Auftrags&amp;nummer</translation>
    </message>
    <message>
        <source>By &amp;Page Count</source>
        <translation>Nach S&amp;eitenzahl</translation>
    </message>
    <message>
        <source>By &amp;Owner</source>
        <translation>Nach &amp;Besitzer</translation>
    </message>
    <message>
        <source>By Pr&amp;iority</source>
        <translation>Nach &amp;Priorität</translation>
    </message>
    <message>
        <source>By Si&amp;ze</source>
        <translation>Nach &amp;Größe</translation>
    </message>
    <message>
        <source>Create a new workspace
New</source>
        <translation>Neuen Arbeitsbereich anlegen
Neu</translation>
    </message>
    <message>
        <source>Open a saved workspace
Open</source>
        <translation>Gespeicherten Arbeitsbereich öffnen
Öffnen</translation>
    </message>
    <message>
        <source>Save the workspace
Save</source>
        <translation>Arbeitsbereich speichern
Speichern</translation>
    </message>
    <message>
        <source>Save the workspace under a new name
Save As</source>
        <translation>Arbeitsbereich unter neuem Namen speichern
Speichern unter</translation>
    </message>
    <message>
        <source>Open this workspace</source>
        <translation>Diesen Arbeitsbereich öffnen</translation>
    </message>
    <message>
        <source>Shows properties for the local print server
Server Properties</source>
        <translation>Zeigt die Eigenschaften des lokalen Druckservers an
Servereigenschaften</translation>
    </message>
    <message>
        <source>Name a print server for the Network tab to list
Add Server</source>
        <translation>Einen Druckserver angeben, den die Registerkarte „Netzwerk“ aufführt
Server hinzufügen</translation>
    </message>
    <message>
        <source>Quit the application; prompts to save documents
Exit</source>
        <translation>Beendet das Programm; fragt, ob Dokumente gespeichert werden sollen
Beenden</translation>
    </message>
    <message>
        <source>Show or hide the toolbar
Toggle Toolbar</source>
        <translation>Symbolleiste ein- oder ausblenden
Symbolleiste ein/aus</translation>
    </message>
    <message>
        <source>Show or hide the status bar
Toggle Status Bar</source>
        <translation>Statusleiste ein- oder ausblenden
Statusleiste ein/aus</translation>
    </message>
    <message>
        <source>Enable or Disable the printer list on the left side of the window
Printer List</source>
        <translation>Druckerliste links im Fenster ein- oder ausblenden
Druckerliste</translation>
    </message>
    <message>
        <source>Refresh the contents of the current window.
Refresh</source>
        <translation>Inhalt des aktuellen Fensters aktualisieren.
Aktualisieren</translation>
    </message>
    <message>
        <source>New Printer Folder
New Folder</source>
        <translation>Neuer Druckerordner
Neuer Ordner</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message>
        <source>Delete
Delete</source>
        <translation>Löschen
Löschen</translation>
    </message>
    <message>
        <source>Add Printer To Folder
Add Printer To Folder</source>
        <translation>Drucker zum Ordner hinzufügen
Drucker zum Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Leave the printers in the order they came
Unsorted</source>
        <translation>Drucker in der Reihenfolge belassen, in der sie kamen
Unsortiert</translation>
    </message>
    <message>
        <source>Sort the printers by name
Sort by Name</source>
        <translation>Drucker nach Namen sortieren
Nach Namen sortieren</translation>
    </message>
    <message>
        <source>Sort the printers by status
Sort by Status</source>
        <translation>Drucker nach Status sortieren
Nach Status sortieren</translation>
    </message>
    <message>
        <source>Sort the printers by the number of documents
Sort by Document Count</source>
        <translation>Drucker nach Anzahl der Dokumente sortieren
Nach Dokumentanzahl sortieren</translation>
    </message>
    <message>
        <source>Shows the server and printer in the printer list in the form \\server_name\printer_name
Show Server Names</source>
        <translation>Zeigt Server und Drucker in der Druckerliste in der Form \\Servername\Druckername
Servernamen anzeigen</translation>
    </message>
    <message>
        <source>Customize Printer and Folder Colors
Customize Colors</source>
        <translation>Farben für Drucker und Ordner anpassen
Farben anpassen</translation>
    </message>
    <message>
        <source>Pause the entire print queue
Pause Printer</source>
        <translation>Die gesamte Druckwarteschlange anhalten
Drucker anhalten</translation>
    </message>
    <message>
        <source>Purge all existing print jobs
Purge Print Documents</source>
        <translation>Alle vorhandenen Druckaufträge löschen
Druckaufträge löschen</translation>
    </message>
    <message>
        <source>Installs a duplicate of the currently selected printer on the remote server
Install Copy</source>
        <translation>Installiert eine Kopie des ausgewählten Druckers auf dem Remoteserver
Kopie installieren</translation>
    </message>
    <message>
        <source>Add a new printer
Add Printer</source>
        <translation>Neuen Drucker hinzufügen
Drucker hinzufügen</translation>
    </message>
    <message>
        <source>Modifies the default settings for documents on this printer
Document Defaults</source>
        <translation>Ändert die Standardeinstellungen für Dokumente auf diesem Drucker
Dokumentstandards</translation>
    </message>
    <message>
        <source>Displays properties for the selected item
Properties</source>
        <translation>Zeigt die Eigenschaften des ausgewählten Elements an
Eigenschaften</translation>
    </message>
    <message>
        <source>Pauses or Resumes printing the selected jobs
Pause Job</source>
        <translation>Hält den Druck der ausgewählten Aufträge an oder setzt ihn fort
Auftrag anhalten</translation>
    </message>
    <message>
        <source>Resume printing the selected job
Resume Job</source>
        <translation>Druck des ausgewählten Auftrags fortsetzen
Auftrag fortsetzen</translation>
    </message>
    <message>
        <source>Restart printing the selected job
Restart Job</source>
        <translation>Druck des ausgewählten Auftrags neu starten
Auftrag neu starten</translation>
    </message>
    <message>
        <source>Delete the selected print job
Delete Job</source>
        <translation>Ausgewählten Druckauftrag löschen
Auftrag löschen</translation>
    </message>
    <message>
        <source>Modify the properties of the document
Document Properties</source>
        <translation>Eigenschaften des Dokuments ändern
Dokumenteigenschaften</translation>
    </message>
    <message>
        <source>Specify program wide options.
Options</source>
        <translation>Programmweite Optionen festlegen.
Optionen</translation>
    </message>
    <message>
        <source>RavedOduvuvi</source>
        <translation>RavedOduvuvi</translation>
    </message>
    <message>
        <source>Electronically Update this software via the Internet
Update</source>
        <translation>Diese Software elektronisch über das Internet aktualisieren
Aktualisierung</translation>
    </message>
    <message>
        <source>Add, change or remove the programs of the Tools menu
User Tools</source>
        <translation>Programme im Menü „Extras“ hinzufügen, ändern oder entfernen
Benutzerprogramme</translation>
    </message>
    <message>
        <source>Help
Help Topics</source>
        <translation>Hilfe
Hilfethemen</translation>
    </message>
    <message>
        <source>Display program information, version number and copyright
About</source>
        <translation>Programminformationen, Versionsnummer und Copyright anzeigen
Info</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;New	Ctrl+N</source>
        <translation>&amp;Neu	Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation>Ö&amp;ffnen...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Save	Ctrl+S</source>
        <translation>&amp;Speichern	Ctrl+S</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Server Properties...</source>
        <translation>Server&amp;eigenschaften...</translation>
    </message>
    <message>
        <source>Add Ser&amp;ver...</source>
        <translation>Ser&amp;ver hinzufügen...</translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation>&amp;Beenden	Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Symbolleiste</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>S&amp;tatusleiste</translation>
    </message>
    <message>
        <source>Printer List</source>
        <translation>Druckerliste</translation>
    </message>
    <message>
        <source>Re&amp;fresh	F5</source>
        <translation>&amp;Aktualisieren	F5</translation>
    </message>
    <message>
        <source>&amp;RavedOduvuvi</source>
        <translation>&amp;RavedOduvuvi</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <translation>&amp;Neuer Ordner</translation>
    </message>
    <message>
        <source>&amp;Rename Folder	F2</source>
        <translation>Ordner &amp;umbenennen	F2</translation>
    </message>
    <message>
        <source>&amp;Delete Folder</source>
        <translation>Ordner &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Add Printer To Folder...	INS</source>
        <translation>&amp;Drucker zum Ordner hinzufügen...	INS</translation>
    </message>
    <message>
        <source>&amp;Remove Printer From Folder	DEL</source>
        <translation>Drucker aus Ordner &amp;entfernen	DEL</translation>
    </message>
    <message>
        <source>S&amp;ort</source>
        <translation>S&amp;ortieren</translation>
    </message>
    <message>
        <source>&amp;Show Server Names</source>
        <translation>&amp;Servernamen anzeigen</translation>
    </message>
    <message>
        <source>&amp;Customize Colors...</source>
        <translation>&amp;Farben anpassen...</translation>
    </message>
    <message>
        <source>&amp;Printer</source>
        <translation>Dr&amp;ucker</translation>
    </message>
    <message>
        <source>&amp;Pause Printing</source>
        <translation>Drucken &amp;anhalten</translation>
    </message>
    <message>
        <source>Set &amp;as Default</source>
        <translation>Als &amp;Standard festlegen</translation>
    </message>
    <message>
        <source>P&amp;urge Print Documents</source>
        <translation>Druckaufträge &amp;löschen</translation>
    </message>
    <message>
        <source>Install Copy of this Printer</source>
        <translation>Kopie dieses Druckers installieren</translation>
    </message>
    <message>
        <source>&amp;Add Printer...</source>
        <translation>Drucker &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Uninstall Printer</source>
        <translation>Drucker &amp;deinstallieren</translation>
    </message>
    <message>
        <source>D&amp;ocument Defaults...</source>
        <translation>D&amp;okumentstandards...</translation>
    </message>
    <message>
        <source>&amp;Properties...	ALT+Enter</source>
        <translation>&amp;Eigenschaften...	ALT+Enter</translation>
    </message>
    <message>
        <source>&amp;Document</source>
        <translation>D&amp;okument</translation>
    </message>
    <message>
        <source>P&amp;ause</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>&amp;Resume</source>
        <translation>&amp;Fortsetzen</translation>
    </message>
    <message>
        <source>R&amp;estart</source>
        <translation>&amp;Neu starten</translation>
    </message>
    <message>
        <source>&amp;Delete	DEL</source>
        <translation>&amp;Löschen	DEL</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>&amp;Customize...</source>
        <translation>&amp;Anpassen...</translation>
    </message>
    <message>
        <source>dErudid - Electronic Update</source>
        <translation>dErudid - Elektronische Aktualisierung</translation>
    </message>
    <message>
        <source>&amp;Customize User Tools...</source>
        <translation>&amp;Benutzerprogramme anpassen...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Help Topics</source>
        <translation>&amp;Hilfethemen</translation>
    </message>
    <message>
        <source>&amp;About Presslet...</source>
        <translation>Inf&amp;o über Presslet...</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Symbolleiste</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>User Tools</source>
        <translation>Benutzerprogramme</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Run this user tool
User Tool %1</source>
        <translation>Dieses Benutzerprogramm ausführen
Benutzerprogramm %1</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Tool %1</source>
        <translation>Programm %1</translation>
    </message>
    <message>
        <source>Show only the jobs whose document, owner or printer contains a text
Find Jobs</source>
        <translation>Nur die Aufträge zeigen, deren Dokument, Besitzer oder Drucker einen Text enthält
Aufträge suchen</translation>
    </message>
    <message>
        <source>&amp;Find Jobs	Ctrl+F</source>
        <translation>Aufträge &amp;suchen	Ctrl+F</translation>
    </message>
    <message>
        <source>New folder of the printers a rule chooses, such as those not ready
New Rule Folder</source>
        <translation>Neuer Ordner mit den Druckern, die eine Regel auswählt, etwa den nicht bereiten
Neuer Regelordner</translation>
    </message>
    <message>
        <source>New R&amp;ule Folder...</source>
        <translation>Neuer &amp;Regelordner...</translation>
    </message>
    <message>
        <source>Move the selected jobs to another printer of their server
Move To</source>
        <translation>Die ausgewählten Aufträge auf einen anderen Drucker ihres Servers verschieben
Verschieben nach</translation>
    </message>
    <message>
        <source>Print the server&apos;s own test page on this printer
Print Test Page</source>
        <translation>Die Testseite des Servers auf diesem Drucker drucken
Testseite drucken</translation>
    </message>
    <message>
        <source>List the finished jobs of the printers shown too
Show Completed Jobs</source>
        <translation>Auch die beendeten Aufträge der gezeigten Drucker auflisten
Beendete Aufträge anzeigen</translation>
    </message>
    <message>
        <source>Show &amp;Completed Jobs</source>
        <translation>&amp;Beendete Aufträge anzeigen</translation>
    </message>
    <message>
        <source>Print &amp;Test Page</source>
        <translation>&amp;Testseite drucken</translation>
    </message>
    <message>
        <source>&amp;Move To...</source>
        <translation>&amp;Verschieben nach...</translation>
    </message>
</context>
<context>
    <name>NetResource</name>
    <message>
        <source>Local Printers</source>
        <translation>Lokale Drucker</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message>
        <source>Simulated print network</source>
        <translation>Simuliertes Drucknetzwerk</translation>
    </message>
    <message>
        <source>DNS-SD domain</source>
        <translation>DNS-SD-Domäne</translation>
    </message>
    <message>
        <source>Named in the settings</source>
        <translation>In den Einstellungen angegeben</translation>
    </message>
    <message>
        <source>Used by the workspace</source>
        <translation>Vom Arbeitsbereich verwendet</translation>
    </message>
    <message>
        <source>Print servers found on the network or named in the settings</source>
        <translation>Im Netzwerk gefundene oder in den Einstellungen angegebene Druckserver</translation>
    </message>
    <message>
        <source>IPP Network</source>
        <translation>IPP-Netzwerk</translation>
    </message>
</context>
<context>
    <name>NetworkBrowseView</name>
    <message>
        <source>New &amp;Class...</source>
        <translation>Neue &amp;Klasse...</translation>
    </message>
    <message>
        <source>&amp;Server Properties...</source>
        <translation>Server&amp;eigenschaften...</translation>
    </message>
    <message>
        <source>&amp;Add Printer...</source>
        <translation>Drucker &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>No print server is listed here. To name one, choose Add Server... in the File menu, or right-click here.</source>
        <translation>Hier ist kein Druckserver aufgeführt. Um einen anzugeben, wählen Sie im Menü „Datei“ den Befehl „Server hinzufügen...“ oder klicken Sie hier mit der rechten Maustaste.</translation>
    </message>
    <message>
        <source>&amp;Export Printers...</source>
        <translation>Drucker &amp;exportieren...</translation>
    </message>
    <message>
        <source>&amp;Import Printers...</source>
        <translation>Drucker &amp;importieren...</translation>
    </message>
</context>
<context>
    <name>PrinterState</name>
    <message>
        <source>Not accepting jobs.</source>
        <translation>Nimmt keine Aufträge an.</translation>
    </message>
</context>
<context>
    <name>ReasonText</name>
    <message>
        <source>Error %1</source>
        <translation>Fehler %1</translation>
    </message>
</context>
<context>
    <name>Rule folders</name>
    <message>
        <source>Printers not ready</source>
        <translation>Nicht bereite Drucker</translation>
    </message>
    <message>
        <source>Printers with jobs</source>
        <translation>Drucker mit Aufträgen</translation>
    </message>
    <message>
        <source>Printers of server %1</source>
        <translation>Drucker des Servers %1</translation>
    </message>
    <message>
        <source>Printers whose name or comment contains %1</source>
        <translation>Drucker, deren Name oder Kommentar %1 enthält</translation>
    </message>
</context>
<context>
    <name>SECFrameWnd</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v von %m</translation>
    </message>
    <message>
        <source>The user tools could not be saved.</source>
        <translation>Die Benutzerprogramme konnten nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>CAP</source>
        <translation>UF</translation>
    </message>
    <message>
        <source>NUM</source>
        <translation>NUM</translation>
    </message>
    <message>
        <source>SCRL</source>
        <translation>RF</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Deleting</source>
        <translation>Wird gelöscht</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Gelöscht</translation>
    </message>
    <message>
        <source>User Intervention Required</source>
        <translation>Benutzereingriff erforderlich</translation>
    </message>
    <message>
        <source>Spooling</source>
        <translation>Spoolvorgang</translation>
    </message>
    <message>
        <source>Printing</source>
        <translation>Druckt</translation>
    </message>
    <message>
        <source>Printed</source>
        <translation>Gedruckt</translation>
    </message>
    <message>
        <source>Paper Out</source>
        <translation>Kein Papier</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Restarting</source>
        <translation>Neustart</translation>
    </message>
    <message>
        <source>Pending Deletion</source>
        <translation>Löschen ausstehend</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Beschäftigt</translation>
    </message>
    <message>
        <source>Door open</source>
        <translation>Klappe offen</translation>
    </message>
    <message>
        <source>Initializing</source>
        <translation>Wird initialisiert</translation>
    </message>
    <message>
        <source>IO Active</source>
        <translation>E/A aktiv</translation>
    </message>
    <message>
        <source>Manual Feed</source>
        <translation>Manuelle Zufuhr</translation>
    </message>
    <message>
        <source>No Toner</source>
        <translation>Kein Toner</translation>
    </message>
    <message>
        <source>Not Available</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Kein Speicher</translation>
    </message>
    <message>
        <source>Output bin full</source>
        <translation>Ausgabefach voll</translation>
    </message>
    <message>
        <source>Page punt</source>
        <translation>Seitenfehler</translation>
    </message>
    <message>
        <source>Paper Jam</source>
        <translation>Papierstau</translation>
    </message>
    <message>
        <source>Paper out</source>
        <translation>Kein Papier</translation>
    </message>
    <message>
        <source>Paper problem</source>
        <translation>Papierproblem</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>Wird verarbeitet</translation>
    </message>
    <message>
        <source>Toner Low</source>
        <translation>Wenig Toner</translation>
    </message>
    <message>
        <source>User Intervention</source>
        <translation>Benutzereingriff</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Warming up</source>
        <translation>Aufwärmphase</translation>
    </message>
    <message>
        <source>Redirected</source>
        <translation>Umgeleitet</translation>
    </message>
    <message>
        <source>&lt;Unable to connect&gt;</source>
        <translation>&lt;Keine Verbindung möglich&gt;</translation>
    </message>
    <message>
        <source>&lt;Opening&gt;</source>
        <translation>&lt;Wird geöffnet&gt;</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Abgeschlossen</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Aborted</source>
        <translation>Fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Try &apos;presslet --help&apos; for more information.</source>
        <translation>Weitere Informationen mit „presslet --help“.</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be given together</source>
        <translation>%1 und %2 können nicht zusammen angegeben werden</translation>
    </message>
    <message>
        <source>one group file at most, not %1</source>
        <translation>höchstens eine Gruppendatei, nicht %1</translation>
    </message>
    <message>
        <source>--json goes with --list or --monitor</source>
        <translation>--json gehört zu --list oder --monitor</translation>
    </message>
    <message>
        <source>--list takes no group file</source>
        <translation>--list nimmt keine Gruppendatei</translation>
    </message>
    <message>
        <source>--filter goes with --monitor</source>
        <translation>--filter gehört zu --monitor</translation>
    </message>
    <message>
        <source>--alerts-only goes with --monitor</source>
        <translation>--alerts-only gehört zu --monitor</translation>
    </message>
    <message>
        <source>%1 takes no --traffic</source>
        <translation>%1 nimmt kein --traffic</translation>
    </message>
    <message>
        <source>--%1 goes with the window</source>
        <translation>--%1 gehört zum Fenster</translation>
    </message>
    <message>
        <source>--traffic needs a number of events per second</source>
        <translation>--traffic braucht eine Zahl von Ereignissen pro Sekunde</translation>
    </message>
    <message>
        <source>--traffic drives the demo network only</source>
        <translation>--traffic steuert nur das Demo-Netzwerk</translation>
    </message>
    <message>
        <source>no X or Wayland display to open the window on; presslet --monitor runs the live monitor in the terminal</source>
        <translation>keine X- oder Wayland-Anzeige, auf der das Fenster geöffnet werden kann; presslet --monitor startet die Live-Überwachung im Terminal</translation>
    </message>
    <message>
        <source>no spooler answered: no CUPS server answered (--spooler demo uses the simulated print network)</source>
        <translation>kein Spooler hat geantwortet: kein CUPS-Server hat geantwortet (--spooler demo nimmt das simulierte Drucknetzwerk)</translation>
    </message>
    <message>
        <source>no CUPS server answered; the window shows the simulated print network (--spooler ipp insists on CUPS)</source>
        <translation>kein CUPS-Server hat geantwortet; das Fenster zeigt das simulierte Drucknetzwerk (--spooler ipp besteht auf CUPS)</translation>
    </message>
    <message>
        <source>cannot start again: %1</source>
        <translation>Neustart nicht möglich: %1</translation>
    </message>
    <message>
        <source>

Environment:
  CUPS_SERVER               the CUPS server the ipp backend asks by default
  PRESSLET_CONFIG_DIR       folder of the settings and remembered passwords
                            (else $XDG_CONFIG_HOME/presslet, else
                            $HOME/.config/presslet)
  PRESSLET_IPP_POLL_MS      ipp backend: milliseconds between polls of a server
  PRESSLET_IPP_TIMEOUT_MS   ipp backend: milliseconds a request may take
  PRESSLET_ALERT_CHECK_MS   milliseconds between two looks at the servers and the
                            waiting jobs for the alerts (15000)
  PRESSLET_DEBUG_LOG        file the developer&apos;s trace is written to
  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
                            the display the window opens on
  PRESSLET_SCREENSHOT       folder the printer pages save pictures to (tests)
  PRESSLET_EXIT_REPORT      file the window writes the --list report to
                            when it ends (tests)</source>
        <translation>

Umgebung:
  CUPS_SERVER               der CUPS-Server, den das ipp-Backend standardmäßig fragt
  PRESSLET_CONFIG_DIR       Ordner der Einstellungen und gespeicherten Kennwörter
                            (sonst $XDG_CONFIG_HOME/presslet, sonst
                            $HOME/.config/presslet)
  PRESSLET_IPP_POLL_MS      ipp-Backend: Millisekunden zwischen zwei Abfragen eines Servers
  PRESSLET_IPP_TIMEOUT_MS   ipp-Backend: Millisekunden, die eine Anfrage dauern darf
  PRESSLET_ALERT_CHECK_MS   Millisekunden zwischen zwei Blicken auf die Server und die
                            wartenden Aufträge für die Warnungen (15000)
  PRESSLET_DEBUG_LOG        Datei, in die das Entwicklerprotokoll geschrieben wird
  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
                            die Anzeige, auf der sich das Fenster öffnet
  PRESSLET_SCREENSHOT       Ordner, in dem die Druckerseiten Bilder ablegen (Tests)
  PRESSLET_EXIT_REPORT      Datei, in die das Fenster beim Beenden den
                            --list-Bericht schreibt (Tests)</translation>
    </message>
    <message>
        <source>Presslet: a live console for print-server administrators.
Without --list, --monitor, --job or --printer it starts the window.

  presslet --job pause|resume|restart|cancel PRINTER#ID...
  presslet --printer pause|resume|purge PRINTER...
PRINTER is a queue of this computer or \\HOST[:PORT]\QUEUE; ID is the job&apos;s number.

Exit codes:
  0  done (--monitor: ended by Ctrl-C or a signal)
  1  the group file could not be opened, no spooler could be started,
     --screenshot could not write its file, or --job, --printer: a job
     or printer could not be acted on (no such one, or the server said no)
  2  the command line is wrong (or the window has no display)
  3  --list, --job, --printer: a server or this computer&apos;s spooler did not
     answer
  4  --list, --job, --printer: every server answered, but one refused access
  5  --list: every server answered and none refused, but one has no printer
     list the console can read (an IPP server of another kind)
  6  --list, --monitor, --job, --printer: no --spooler was given and no CUPS
     server answered (the simulated network is used only when --spooler demo
     asks for it)</source>
        <translation>Presslet: eine Live-Konsole für Administratoren von Druckservern.
Ohne --list, --monitor, --job oder --printer startet sie das Fenster.

  presslet --job pause|resume|restart|cancel PRINTER#ID...
  presslet --printer pause|resume|purge PRINTER...
PRINTER ist eine Warteschlange dieses Computers oder \\HOST[:PORT]\QUEUE; ID ist die Auftragsnummer.

Rückgabewerte:
  0  erledigt (--monitor: durch Strg-C oder ein Signal beendet)
  1  die Gruppendatei ließ sich nicht öffnen, kein Spooler ließ sich starten,
     --screenshot konnte seine Datei nicht schreiben, oder --job, --printer:
     ein Auftrag oder Drucker ließ sich nicht bearbeiten (gibt es nicht, oder der Server lehnte ab)
  2  die Befehlszeile ist falsch (oder das Fenster hat keine Anzeige)
  3  --list, --job, --printer: ein Server oder der Spooler dieses Computers hat
     nicht geantwortet
  4  --list, --job, --printer: alle Server haben geantwortet, einer verweigerte den Zugriff
  5  --list: alle Server haben geantwortet und keiner lehnte ab, aber einer hat keine
     Druckerliste, die die Konsole lesen kann (ein IPP-Server anderer Art)
  6  --list, --monitor, --job, --printer: kein --spooler angegeben und kein CUPS-Server
     hat geantwortet (das simulierte Netzwerk wird nur genommen, wenn --spooler demo
     es verlangt)</translation>
    </message>
    <message>
        <source>Spooler backend: demo (simulated network) or ipp (CUPS), optionally ipp:host[:port]. Default: ipp when the CUPS server answers; else the window shows demo and says so, and --list and --monitor end with code 6.</source>
        <translation>Spooler-Backend: demo (simuliertes Netzwerk) oder ipp (CUPS), wahlweise ipp:host[:port]. Standard: ipp, wenn der CUPS-Server antwortet; sonst zeigt das Fenster demo und sagt das, und --list und --monitor enden mit Code 6.</translation>
    </message>
    <message>
        <source>Demo network scenario file (JSON).</source>
        <translation>Szenariodatei des Demo-Netzwerks (JSON).</translation>
    </message>
    <message>
        <source>Print every printer and job of the network, then exit.</source>
        <translation>Alle Drucker und Aufträge des Netzwerks ausgeben, dann beenden.</translation>
    </message>
    <message>
        <source>With --list: print the same as JSON; with --monitor: one JSON object a line per change (docs/json-output.md).</source>
        <translation>Mit --list: dasselbe als JSON ausgeben; mit --monitor: ein JSON-Objekt pro Zeile und Änderung (docs/json-output.md).</translation>
    </message>
    <message>
        <source>Run the live monitor in the terminal: every change of the workspace as it arrives, until Ctrl-C.</source>
        <translation>Die Live-Überwachung im Terminal ausführen: jede Änderung des Arbeitsbereichs, sobald sie eintrifft, bis Strg-C.</translation>
    </message>
    <message>
        <source>With --monitor: the folder or printer whose jobs it follows.</source>
        <translation>Mit --monitor: der Ordner oder Drucker, dessen Aufträge verfolgt werden.</translation>
    </message>
    <message>
        <source>With --monitor: print the alerts alone (a printer that needs attention, a job that waited too long, a server that stopped or started answering), one a line.</source>
        <translation>Mit --monitor: nur die Warnungen ausgeben (ein Drucker, der Aufmerksamkeit braucht, ein Auftrag, der zu lange gewartet hat, ein Server, der nicht mehr oder wieder antwortet), eine pro Zeile.</translation>
    </message>
    <message>
        <source>Demo network, window or --monitor: change events per second of the traffic generator (0 turns it off; default 20).</source>
        <translation>Demo-Netzwerk, Fenster oder --monitor: Änderungen pro Sekunde des Verkehrsgenerators (0 schaltet ihn ab; Standard 20).</translation>
    </message>
    <message>
        <source>Pause, resume, restart or cancel the jobs named PRINTER#ID, then exit.</source>
        <translation>Die als PRINTER#ID genannten Aufträge anhalten, fortsetzen, neu starten oder abbrechen, dann beenden.</translation>
    </message>
    <message>
        <source>Pause, resume or purge the printers named, then exit.</source>
        <translation>Die genannten Drucker anhalten, fortsetzen oder leeren, dann beenden.</translation>
    </message>
    <message>
        <source>Start the window without the start-up picture.</source>
        <translation>Das Fenster ohne Startbild öffnen.</translation>
    </message>
    <message>
        <source>Save a picture of the screen to the PNG file, then end.</source>
        <translation>Ein Bild des Bildschirms in die PNG-Datei speichern, dann beenden.</translation>
    </message>
    <message>
        <source>Milliseconds before the picture.</source>
        <translation>Millisekunden vor dem Bild.</translation>
    </message>
    <message>
        <source>Menu-bar popup open in the picture.</source>
        <translation>Im Bild geöffnetes Menü der Menüleiste.</translation>
    </message>
    <message>
        <source>Keep running after the picture.</source>
        <translation>Nach dem Bild weiterlaufen.</translation>
    </message>
    <message>
        <source>The workspace (group file) to open.</source>
        <translation>Der zu öffnende Arbeitsbereich (Gruppendatei).</translation>
    </message>
    <message>
        <source>With --job: PRINTER#ID...; with --printer: PRINTER...</source>
        <translation>Mit --job: PRINTER#ID...; mit --printer: PRINTER...</translation>
    </message>
</context>
<context>
    <name>presslet::framework::CWaitWindow</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>presslet::printui</name>
    <message>
        <source>New Printer</source>
        <translation>Neuer Drucker</translation>
    </message>
    <message>
        <source>Print Server</source>
        <translation>Druckserver</translation>
    </message>
    <message>
        <source>Waiting for the print server...</source>
        <translation>Warten auf den Druckserver...</translation>
    </message>
    <message>
        <source>Printer files (*.%1);;All files (*)</source>
        <translation>Druckerdateien (*.%1);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Export Printers</source>
        <translation>Drucker exportieren</translation>
    </message>
    <message>
        <source>Import Printers</source>
        <translation>Drucker importieren</translation>
    </message>
    <message>
        <source>this computer</source>
        <translation>dieser Computer</translation>
    </message>
    <message>
        <source>This is not a file of printers exported by Presslet.</source>
        <translation>Dies ist keine von Presslet exportierte Druckerdatei.</translation>
    </message>
    <message>
        <source>The file&apos;s version line cannot be read.</source>
        <translation>Die Versionszeile der Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The file was written in version %1 of the printer file format; this program reads version %2 and older.</source>
        <translation>Die Datei wurde in Version %1 des Druckerdateiformats geschrieben; dieses Programm liest Version %2 und ältere.</translation>
    </message>
    <message>
        <source>The section has no name.</source>
        <translation>Der Abschnitt hat keinen Namen.</translation>
    </message>
    <message>
        <source>There is text after the file&apos;s end line.</source>
        <translation>Nach der Endzeile der Datei steht noch Text.</translation>
    </message>
    <message>
        <source>A section line must end with &quot;]&quot;.</source>
        <translation>Eine Abschnittszeile muss mit „]“ enden.</translation>
    </message>
    <message>
        <source>A section of an unknown kind is passed over.</source>
        <translation>Ein Abschnitt unbekannter Art wird übergangen.</translation>
    </message>
    <message>
        <source>The line is neither a section nor &quot;key=value&quot;.</source>
        <translation>Die Zeile ist weder ein Abschnitt noch „Schlüssel=Wert“.</translation>
    </message>
    <message>
        <source>A key outside any section is passed over.</source>
        <translation>Ein Schlüssel außerhalb jedes Abschnitts wird übergangen.</translation>
    </message>
    <message>
        <source>A default needs &quot;keyword=value&quot;.</source>
        <translation>Eine Voreinstellung braucht „Schlüsselwort=Wert“.</translation>
    </message>
    <message>
        <source>The value holds a &quot;\&quot; that is not one of the escapes \\, \n, \r, \t or \xHH.</source>
        <translation>Der Wert enthält ein „\“, das keine der Folgen \\, \n, \r, \t oder \xHH einleitet.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is given twice in one section.</source>
        <translation>„%1“ steht zweimal in einem Abschnitt.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; takes yes or no.</source>
        <translation>„%1“ nimmt yes oder no.</translation>
    </message>
    <message>
        <source>The name is empty.</source>
        <translation>Der Name ist leer.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is given to two printers.</source>
        <translation>Der Name „%1“ ist zwei Druckern gegeben.</translation>
    </message>
    <message>
        <source>&quot;device-credentials&quot; takes only &quot;dropped&quot;.</source>
        <translation>„device-credentials“ nimmt nur „dropped“.</translation>
    </message>
    <message>
        <source>&quot;access&quot; takes everyone, only-listed or all-but-listed.</source>
        <translation>„access“ nimmt everyone, only-listed oder all-but-listed.</translation>
    </message>
    <message>
        <source>Only a class has members.</source>
        <translation>Nur eine Klasse hat Mitglieder.</translation>
    </message>
    <message>
        <source>A class has no driver description.</source>
        <translation>Eine Klasse hat keine Treiberbeschreibung.</translation>
    </message>
    <message>
        <source>The key &quot;%1&quot; is not known here and is passed over.</source>
        <translation>Der Schlüssel „%1“ ist hier nicht bekannt und wird übergangen.</translation>
    </message>
    <message>
        <source>The file ends before its end line &quot;[end]&quot;: it was cut short.</source>
        <translation>Die Datei endet vor ihrer Endzeile „[end]“: sie wurde abgeschnitten.</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CAddPrinterWizard</name>
    <message>
        <source>Add Printer</source>
        <translation>Drucker hinzufügen</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CDeviceList</name>
    <message>
        <source>[network] %1</source>
        <translation>[Netzwerk] %1</translation>
    </message>
    <message>
        <source>Choose a device or type its address.</source>
        <translation>Wählen Sie ein Gerät, oder geben Sie seine Adresse ein.</translation>
    </message>
    <message>
        <source>A device address is a URI such as socket://printer.example:9100 or ipp://printer.example/ipp/print.</source>
        <translation>Eine Geräteadresse ist ein URI wie socket://printer.example:9100 oder ipp://printer.example/ipp/print.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a device address. %2</source>
        <translation>„%1“ ist keine Geräteadresse. %2</translation>
    </message>
    <message>
        <source>A device address has no spaces in it; write a space as %20.</source>
        <translation>Eine Geräteadresse enthält keine Leerzeichen; schreiben Sie ein Leerzeichen als %20.</translation>
    </message>
    <message>
        <source>The device address &quot;%1&quot; names no host. %2</source>
        <translation>Die Geräteadresse „%1“ nennt keinen Rechner. %2</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CDevicePage</name>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Choose the device the new printer prints to, or type its address.</source>
        <translation>Wählen Sie das Gerät, auf dem der neue Drucker druckt, oder geben Sie seine Adresse ein.</translation>
    </message>
    <message>
        <source>for example ipp://printer.example/ipp/print</source>
        <translation>zum Beispiel ipp://printer.example/ipp/print</translation>
    </message>
    <message>
        <source>&amp;Address:</source>
        <translation>&amp;Adresse:</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CDocumentDefaultsDlg</name>
    <message>
        <source>%1 Document Defaults</source>
        <translation>Dokumentstandards für %1</translation>
    </message>
    <message>
        <source>Job defaults</source>
        <translation>Auftragsstandards</translation>
    </message>
    <message>
        <source>Driver options</source>
        <translation>Treiberoptionen</translation>
    </message>
    <message>
        <source>%1:</source>
        <translation>%1:</translation>
    </message>
    <message>
        <source>The printer offers no defaults to set.</source>
        <translation>Der Drucker bietet keine Standardwerte zum Einstellen an.</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CDriverChooser</name>
    <message>
        <source>&amp;Driverless (IPP Everywhere)</source>
        <translation>&amp;Treiberlos (IPP Everywhere)</translation>
    </message>
    <message>
        <source>&amp;With a driver:</source>
        <translation>&amp;Mit einem Treiber:</translation>
    </message>
    <message>
        <source>Filter the drivers</source>
        <translation>Treiber filtern</translation>
    </message>
    <message>
        <source>IPP Everywhere</source>
        <translation>IPP Everywhere</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CDriverDlg</name>
    <message>
        <source>Driver</source>
        <translation>Treiber</translation>
    </message>
    <message>
        <source>Choose how the server drives the printer. The new driver is sent with the page&apos;s other changes.</source>
        <translation>Wählen Sie, wie der Server den Drucker ansteuert. Der neue Treiber wird mit den übrigen Änderungen der Seite gesendet.</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CDriverPage</name>
    <message>
        <source>Driver</source>
        <translation>Treiber</translation>
    </message>
    <message>
        <source>Choose how the server drives the printer.</source>
        <translation>Wählen Sie, wie der Server den Drucker ansteuert.</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CExportPrintersDlg</name>
    <message>
        <source>Export Printers - %1</source>
        <translation>Drucker exportieren - %1</translation>
    </message>
    <message>
        <source>&amp;Printers and classes to write to the file:</source>
        <translation>&amp;Drucker und Klassen, die in die Datei geschrieben werden:</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alle auswählen</translation>
    </message>
    <message>
        <source>Clear A&amp;ll</source>
        <translation>A&amp;uswahl aufheben</translation>
    </message>
    <message>
        <source>Device passwords are never written to the file.</source>
        <translation>Kennwörter von Geräten werden nie in die Datei geschrieben.</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren...</translation>
    </message>
    <message>
        <source>%1 (class)</source>
        <translation>%1 (Klasse)</translation>
    </message>
    <message>
        <source>Export Printers</source>
        <translation>Drucker exportieren</translation>
    </message>
    <message>
        <source>Reading %1 (%2 of %3)...</source>
        <translation>%1 wird gelesen (%2 von %3)...</translation>
    </message>
    <message>
        <source>Export was cancelled; no file was written.</source>
        <translation>Der Export wurde abgebrochen; es wurde keine Datei geschrieben.</translation>
    </message>
    <message>
        <source>Writing the file...</source>
        <translation>Die Datei wird geschrieben...</translation>
    </message>
    <message>
        <source>No printer could be read; no file was written.</source>
        <translation>Kein Drucker konnte gelesen werden; es wurde keine Datei geschrieben.</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <translation>Die Datei %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Printers written to %1: %2.</source>
        <translation>In %1 geschriebene Drucker: %2.</translation>
    </message>
    <message>
        <source>Choose at least one printer to export.</source>
        <translation>Wählen Sie mindestens einen Drucker zum Exportieren.</translation>
    </message>
    <message>
        <source>These printers could not be read and are not in the file:</source>
        <translation>Diese Drucker konnten nicht gelesen werden und fehlen in der Datei:</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CImportPrintersDlg</name>
    <message>
        <source>Import Printers - %1</source>
        <translation>Drucker importieren - %1</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>Drucker</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>On the server</source>
        <translation>Auf dem Server</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Neuer Name</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importieren</translation>
    </message>
    <message>
        <source>The file %1 cannot be read: %2</source>
        <translation>Die Datei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The file cannot be imported.</source>
        <translation>Die Datei kann nicht importiert werden.</translation>
    </message>
    <message>
        <source>Class</source>
        <translation>Klasse</translation>
    </message>
    <message>
        <source>Already there</source>
        <translation>Schon vorhanden</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Überspringen</translation>
    </message>
    <message>
        <source>Replace</source>
        <translation>Ersetzen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>The file holds %1 printers and classes.</source>
        <translation>Die Datei enthält %1 Drucker und Klassen.</translation>
    </message>
    <message>
        <source>Names %1 has already are shown in bold: skip them, replace the server&apos;s own or give them a new name.</source>
        <translation>Namen, die %1 schon hat, sind fett dargestellt: überspringen Sie sie, ersetzen Sie die des Servers oder geben Sie ihnen einen neuen Namen.</translation>
    </message>
    <message>
        <source>Devices that need their credentials again: %1.</source>
        <translation>Geräte, die ihre Anmeldedaten erneut brauchen: %1.</translation>
    </message>
    <message>
        <source>Lines this program does not know were passed over: %1.</source>
        <translation>Zeilen, die dieses Programm nicht kennt, wurden übergangen: %1.</translation>
    </message>
    <message>
        <source>Printers cannot be made on this server.</source>
        <translation>Auf diesem Server können keine Drucker angelegt werden.</translation>
    </message>
    <message>
        <source>Give %1 a new name.</source>
        <translation>Geben Sie %1 einen neuen Namen.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a printer name this server takes: rename %2 or skip it.</source>
        <translation>„%1“ ist kein Druckername, den dieser Server annimmt: benennen Sie %2 um oder überspringen Sie ihn.</translation>
    </message>
    <message>
        <source>The server has a printer named &quot;%1&quot; already.</source>
        <translation>Der Server hat schon einen Drucker namens „%1“.</translation>
    </message>
    <message>
        <source>%1 and %2 would both be named &quot;%3&quot;.</source>
        <translation>%1 und %2 hießen beide „%3“.</translation>
    </message>
    <message>
        <source>The class %1 would have no members on this server.</source>
        <translation>Die Klasse %1 hätte auf diesem Server keine Mitglieder.</translation>
    </message>
    <message>
        <source>Every printer is skipped: there is nothing to import.</source>
        <translation>Alle Drucker werden übersprungen: es gibt nichts zu importieren.</translation>
    </message>
    <message>
        <source>The device needs its credentials again.</source>
        <translation>Das Gerät braucht seine Anmeldedaten erneut.</translation>
    </message>
    <message>
        <source>Members: %1</source>
        <translation>Mitglieder: %1</translation>
    </message>
    <message>
        <source>Not on the server, left out: %1</source>
        <translation>Nicht auf dem Server, ausgelassen: %1</translation>
    </message>
    <message>
        <source>Import Printers</source>
        <translation>Drucker importieren</translation>
    </message>
    <message>
        <source>Making %1 (%2 of %3)...</source>
        <translation>%1 wird angelegt (%2 von %3)...</translation>
    </message>
    <message>
        <source>Cancelled while the server was making it: it may be there.</source>
        <translation>Abgebrochen, während der Server ihn anlegte: er ist vielleicht vorhanden.</translation>
    </message>
    <message>
        <source>Cancelled before it was made.</source>
        <translation>Abgebrochen, bevor er angelegt wurde.</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Fertig.</translation>
    </message>
    <message>
        <source>Made on %1: %2 of %3.</source>
        <translation>Auf %1 angelegt: %2 von %3.</translation>
    </message>
    <message>
        <source>The import was cancelled.</source>
        <translation>Der Import wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Not made:</source>
        <translation>Nicht angelegt:</translation>
    </message>
    <message>
        <source>Their devices need their credentials again (they are never in the file): %1</source>
        <translation>Ihre Geräte brauchen ihre Anmeldedaten erneut (sie stehen nie in der Datei): %1</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CNamePage</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Name the new printer and say where it is.</source>
        <translation>Benennen Sie den neuen Drucker und geben Sie an, wo er steht.</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Description:</source>
        <translation>&amp;Beschreibung:</translation>
    </message>
    <message>
        <source>&amp;Location:</source>
        <translation>&amp;Standort:</translation>
    </message>
    <message>
        <source>&amp;Share this printer</source>
        <translation>Diesen Drucker &amp;freigeben</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CNewClassDlg</name>
    <message>
        <source>New Class</source>
        <translation>Neue Klasse</translation>
    </message>
    <message>
        <source>New Class on %1</source>
        <translation>Neue Klasse auf %1</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Members: the printers the class hands its jobs to</source>
        <translation>&amp;Mitglieder: die Drucker, an die die Klasse ihre Aufträge weitergibt</translation>
    </message>
    <message>
        <source>A class needs a name.</source>
        <translation>Eine Klasse braucht einen Namen.</translation>
    </message>
    <message>
        <source>A class needs at least one member.</source>
        <translation>Eine Klasse braucht mindestens ein Mitglied.</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CPrinterPropSheet</name>
    <message>
        <source>Members</source>
        <translation>Mitglieder</translation>
    </message>
    <message>
        <source>The class hands its jobs to the first of these printers that is free:</source>
        <translation>Die Klasse gibt ihre Aufträge an den ersten freien dieser Drucker weiter:</translation>
    </message>
    <message>
        <source>A class needs at least one member.</source>
        <translation>Eine Klasse braucht mindestens ein Mitglied.</translation>
    </message>
    <message>
        <source>%1 Properties</source>
        <translation>Eigenschaften von %1</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>&amp;Description:</source>
        <translation>&amp;Beschreibung:</translation>
    </message>
    <message>
        <source>&amp;Location:</source>
        <translation>&amp;Standort:</translation>
    </message>
    <message>
        <source>Make and model:</source>
        <translation>Hersteller und Modell:</translation>
    </message>
    <message>
        <source>State:</source>
        <translation>Zustand:</translation>
    </message>
    <message>
        <source>&amp;Accepting jobs</source>
        <translation>Nimmt &amp;Aufträge an</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Freigabe</translation>
    </message>
    <message>
        <source>&amp;Share this printer</source>
        <translation>Diesen Drucker &amp;freigeben</translation>
    </message>
    <message>
        <source>Policies</source>
        <translation>Richtlinien</translation>
    </message>
    <message>
        <source>&amp;Error policy:</source>
        <translation>&amp;Fehlerrichtlinie:</translation>
    </message>
    <message>
        <source>&amp;Operation policy:</source>
        <translation>&amp;Betriebsrichtlinie:</translation>
    </message>
    <message>
        <source>Banner page at &amp;start:</source>
        <translation>Deckblatt am &amp;Anfang:</translation>
    </message>
    <message>
        <source>Banner page at e&amp;nd:</source>
        <translation>Deckblatt am &amp;Ende:</translation>
    </message>
    <message>
        <source>Access</source>
        <translation>Zugriff</translation>
    </message>
    <message>
        <source>&amp;Everyone may print</source>
        <translation>&amp;Jeder darf drucken</translation>
    </message>
    <message>
        <source>&amp;Only these users may print:</source>
        <translation>&amp;Nur diese Benutzer dürfen drucken:</translation>
    </message>
    <message>
        <source>Everyone &amp;but these users may print:</source>
        <translation>Alle &amp;außer diesen Benutzern dürfen drucken:</translation>
    </message>
    <message>
        <source>One user name a line</source>
        <translation>Ein Benutzername pro Zeile</translation>
    </message>
    <message>
        <source>%1 - %2</source>
        <translation>%1 - %2</translation>
    </message>
    <message>
        <source>This computer shares the printers marked for sharing with the network.</source>
        <translation>Dieser Computer gibt die zur Freigabe markierten Drucker im Netzwerk frei.</translation>
    </message>
    <message>
        <source>This computer does not share printers at the moment: a shared printer is seen by others only once sharing is turned on in the print server&apos;s properties.</source>
        <translation>Dieser Computer gibt derzeit keine Drucker frei: Ein freigegebener Drucker ist für andere erst sichtbar, wenn die Freigabe in den Eigenschaften des Druckservers eingeschaltet ist.</translation>
    </message>
    <message>
        <source>&amp;Change...</source>
        <translation>Ä&amp;ndern...</translation>
    </message>
    <message>
        <source>for example ipp://printer.example/ipp/print</source>
        <translation>zum Beispiel ipp://printer.example/ipp/print</translation>
    </message>
    <message>
        <source>&amp;Find Devices</source>
        <translation>&amp;Geräte suchen</translation>
    </message>
    <message>
        <source>De&amp;vice:</source>
        <translation>Gerä&amp;t:</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>Anha&amp;lten</translation>
    </message>
    <message>
        <source>Driverless printing needs a device that speaks IPP: choose another device or a driver.</source>
        <translation>Treiberloses Drucken braucht ein Gerät, das IPP spricht: Wählen Sie ein anderes Gerät oder einen Treiber.</translation>
    </message>
    <message>
        <source>Asking the server for its devices; this can take a few seconds.</source>
        <translation>Der Server wird nach seinen Geräten gefragt; das kann einige Sekunden dauern.</translation>
    </message>
    <message>
        <source>The server lists no devices.</source>
        <translation>Der Server nennt keine Geräte.</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CServerPage</name>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Choose the print server the new printer is added to.</source>
        <translation>Wählen Sie den Druckserver, auf dem der neue Drucker hinzugefügt wird.</translation>
    </message>
    <message>
        <source>This computer</source>
        <translation>Dieser Computer</translation>
    </message>
</context>
<context>
    <name>presslet::printui::CServerPropSheet</name>
    <message>
        <source>Print Server Properties - %1</source>
        <translation>Druckservereigenschaften - %1</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Share printers with the network</source>
        <translation>Drucker im Netzwerk &amp;freigeben</translation>
    </message>
    <message>
        <source>Allow printing from the &amp;Internet</source>
        <translation>Drucken aus dem &amp;Internet zulassen</translation>
    </message>
    <message>
        <source>Allow &amp;remote administration</source>
        <translation>Fern&amp;verwaltung zulassen</translation>
    </message>
    <message>
        <source>Allow users to &amp;cancel any job</source>
        <translation>Benutzer dürfen jeden Auftrag &amp;abbrechen</translation>
    </message>
    <message>
        <source>&amp;Keep job history</source>
        <translation>Auftrags&amp;historie aufbewahren</translation>
    </message>
    <message>
        <source>&amp;Debug logging</source>
        <translation>&amp;Debug-Protokollierung</translation>
    </message>
    <message>
        <source>The print server restarts to take new settings.</source>
        <translation>Der Druckserver startet neu, um neue Einstellungen zu übernehmen.</translation>
    </message>
</context>
</TS>
